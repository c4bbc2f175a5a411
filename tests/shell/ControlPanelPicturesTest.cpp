// The splash window, the about box and pictures of the control panel, its popup, the splash
// and the about box, saved at 1x and 2x into <build>/pictures/shell/ for people to look at.

#include "ControlPanelSupport.h"

#include "windows/about/TAboutBox.h"
#include "windows/about/TDateStamp.h"
#include "windows/about/TWelcome.h"
#include "windows/common/PictureWidget.h"
#include "windows/panel/PerformancePopup.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace {

// Renders the real windows into images and measures their geometry, so that layout and drawing are
// checked without comparing against stored pictures. A picture passes when it has the right size
// and enough different colours, and when it differs from the picture of another window or
// performance. The layout test walks the widget tree of Form1, and the about box tests read its
// labels and open it for real. The images that are saved also stay on disk.
class ControlPanelPicturesTest : public testing_support::ControlPanelFixture {
protected:
    static QString folder() {
        QString path = QCoreApplication::applicationDirPath() + "/../pictures/shell";
        QDir().mkpath(path);
        return QDir(path).absolutePath();
    }

    // Saves the widget at device-pixel ratio `ratio`; the picture has the widget's size times
    // the ratio and is not blank.
    static QImage save(QWidget* widget, const QString& name, qreal ratio) {
        QPixmap picture(widget->size() * ratio);
        // With the ratio set, render still works in the widget's own coordinates and fills the
        // whole pixmap; without it a 2x picture would hold the window only in its upper left
        // quarter.
        picture.setDevicePixelRatio(ratio);
        // A new QPixmap has undefined contents. Unpainted spots could otherwise add stray colours
        // to the count or make two equal pictures differ.
        picture.fill(Qt::transparent);
        widget->render(&picture);
        QImage image = picture.toImage();
        EXPECT_EQ(image.size(), widget->size() * ratio) << name.toStdString();
        EXPECT_GT(distinctColours(image), 8) << name.toStdString() << " is not blank";
        QString file = folder() + "/" + name + (ratio > 1 ? "@2x.png" : ".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return image;
    }

    static int distinctColours(const QImage& image) {
        std::set<QRgb> colours;
        // Every third pixel in both directions is enough to tell a drawn window from an empty one,
        // and needs about a ninth of the reads. The set keeps each colour once.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
};

TEST_F(ControlPanelPicturesTest, PicturesOfTheWindows) {
    Form1->SetSelectedPerformance(4);
    // Bit 0 stands for the first scene button, so the panel is pictured with one scene down once
    // ShowScenes has run.
    Form1->UtilityData(0x17) = 1;
    Form1->ShowScenes();
    for (qreal ratio : {1.0, 2.0}) {
        // The end of each round leaves performance 9 selected. Without this line the 2x panel
        // would be drawn for 9 as well, and the comparison at the end of the round would fail.
        Form1->SetSelectedPerformance(4);
        const QImage panel = save(Form1, "control-panel", ratio);
        Form1->PMPerf->popup(QPoint(0, 0));
        save(Form1->PMPerf, "performance-popup", ratio);
        Form1->PMPerf->hide();
        const QImage splash = save(Welcome, "splash", ratio);
        const QImage about = save(AboutBox, "about-box", ratio);
        EXPECT_NE(splash, about);
        // Another performance shows on the panel.
        Form1->SetSelectedPerformance(9);
        // Drawn by hand and not through save, since this picture serves only for the comparison
        // and must not overwrite control-panel on disk.
        QPixmap other(Form1->size() * ratio);
        other.setDevicePixelRatio(ratio);
        other.fill(Qt::transparent);
        Form1->render(&other);
        EXPECT_NE(other.toImage(), panel) << "the panel looks the same for another performance";
    }
}

// Every control of the panel lies inside its parent and no two siblings overlap.
TEST_F(ControlPanelPicturesTest, NothingIsClippedOrOverlaps) {
    for (QWidget* panel :
         Form1->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // These three controls are placed outside the visible area on purpose and would fail the
        // containment check. Widgets that are windows are skipped because their geometry is in
        // screen coordinates, not in those of the parent.
        if (panel == static_cast<QWidget*>(Form1->MonList1) ||
            panel == static_cast<QWidget*>(Form1->BClearMonList) ||
            panel == static_cast<QWidget*>(Form1->BMakePre123Bank) || panel->isWindow())
            continue;
        EXPECT_TRUE(Form1->centralWidget()->rect().contains(panel->geometry()))
            << panel->objectName().toStdString();
        auto children = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->isWindow())
                continue;
            EXPECT_TRUE(panel->rect().contains(child->geometry()))
                << child->objectName().toStdString() << " in " << panel->objectName().toStdString();
            for (QWidget* other : children) {
                if (other != child && !other->isWindow()) {
                    // Siblings share their parent's coordinates, so the rectangles compare
                    // directly. Touching is allowed: one control covering x 0 to 9 and the next
                    // starting at 10 do not intersect.
                    EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                        << child->objectName().toStdString() << " and "
                        << other->objectName().toStdString();
                }
            }
        }
        // A label that sits directly on the central widget must also be as wide as its size hint,
        // which counts margins and frame besides the text.
        if (auto* label = qobject_cast<QLabel*>(panel)) {
            EXPECT_LE(label->sizeHint().width(), label->width());
        }
    }
    for (QLabel* label : Form1->findChildren<QLabel*>()) {
        if (label == Form1->LPerfName)
            continue;
        // Measures the text in the label's own font, at whatever depth the label is nested.
        // LPerfName is left out because its text changes with the selected performance.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    }
}

TEST_F(ControlPanelPicturesTest, AboutBoxShowsTheStampAndTheSplashTheVersion) {
    EXPECT_EQ(AboutBox->windowTitle(), "About Lorimbel");
    EXPECT_EQ(AboutBox->LVersion->text(), "V1.22a");
    EXPECT_EQ(AboutBox->LBuildDate->text(), "04/09/97");
    EXPECT_EQ(AboutBox->DateStamp1->Time, "23:25:49");
    EXPECT_EQ(AboutBox->DateStamp1->VersionCount, 19);
    EXPECT_EQ(AboutBox->BOK->text(), "&OK");
    EXPECT_EQ(AboutBox->BHelp->text(), "&Help");
    EXPECT_EQ(Welcome->LVersion->text(), "V1.22a");
    EXPECT_FALSE(Welcome->LVersion->isHidden());
    EXPECT_EQ(TDateStamp().Version, "V1.0") << "a new stamp";
    // Equal minimum and maximum sizes mean that the user cannot resize the box.
    EXPECT_EQ(AboutBox->minimumSize(), AboutBox->maximumSize());
}

TEST_F(ControlPanelPicturesTest, TheLogoAndTheMenuOpenTheAboutBox) {
    for (int way = 0; way < 2; ++way) {
        bool shown = false;
        // The timer has to be set before the box is opened, because the click or trigger below
        // returns only when the box closes. It fires inside the box's own event loop, notes that
        // the box is visible and accepts it; without it the test would hang there. Capturing by
        // reference works because shown outlives that loop.
        QTimer::singleShot(0, [&] {
            shown = AboutBox->isVisible();
            AboutBox->accept();
        });
        if (way == 0)
            QTest::mouseClick(Form1->Image1, Qt::LeftButton);
        else
            Form1->MIAbout->trigger();
        EXPECT_TRUE(shown) << way;
        EXPECT_FALSE(AboutBox->isVisible());
    }
}

} // namespace
