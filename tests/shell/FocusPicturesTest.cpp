// Pictures of the control panel with the keyboard focus on a button, at 1x and 2x, saved into
// <build>/pictures/shell/ for people to look at: the focus mark must be plain to see.

#include "ControlPanelSupport.h"

#include "windows/settings/TSettingForm.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>

namespace {

class FocusPicturesTest : public testing_support::ControlPanelFixture {};

TEST_F(FocusPicturesTest, ThePanelWithTheFocusOnAButton) {
    QString folder = QCoreApplication::applicationDirPath() + "/../pictures/shell";
    QDir().mkpath(folder);
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    struct Row {
        QToolButton* button;
        const char* name;
    };
    // Online is a lit (down) button; Thru an unlit one.
    Form1->BOnLine->setChecked(true);
    for (Row row : {Row{Form1->BOnLine, "focus-online"}, Row{Form1->BThru, "focus-thru"}}) {
        row.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row.button->hasFocus());
        for (qreal ratio : {1.0, 2.0}) {
            QPixmap picture(Form1->size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            Form1->render(&picture);
            QImage image = picture.toImage();
            EXPECT_EQ(image.size(), Form1->size() * ratio);
            // The mark's colour lies on the button's outline.
            QRect outline(row.button->mapTo(Form1, QPoint(0, 0)) * ratio,
                          row.button->size() * ratio);
            QColor mark = image.pixelColor(outline.center().x(), outline.top() + 1);
            EXPECT_GT(mark.blue(), 200) << row.name;
            EXPECT_GT(mark.blue() - mark.red(), 60) << row.name;
            QString file =
                QDir(folder).absolutePath() + "/" + row.name + (ratio > 1 ? "@2x.png" : ".png");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
}

// The dialogs in the platform's style carry the same mark, just outside the control.
TEST_F(FocusPicturesTest, TheSettingsDialogWithTheFocusOnCancel) {
    QString folder = QCoreApplication::applicationDirPath() + "/../pictures/shell";
    QDir().mkpath(folder);
    SettingForm->show();
    SettingForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(SettingForm));
    SettingForm->BCancel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(SettingForm->BCancel->hasFocus());
    QApplication::processEvents();
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap picture(SettingForm->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        SettingForm->render(&picture);
        QImage image = picture.toImage();
        QPoint above =
            SettingForm->BCancel->mapTo(SettingForm, QPoint(SettingForm->BCancel->width() / 2, -1));
        QColor mark = image.pixelColor(above * ratio);
        EXPECT_GT(mark.blue(), 200);
        EXPECT_GT(mark.blue() - mark.red(), 60);
        EXPECT_TRUE(image.save(QDir(folder).absolutePath() + "/focus-settings" +
                               (ratio > 1 ? "@2x.png" : ".png")));
    }
    SettingForm->hide();
}

} // namespace
