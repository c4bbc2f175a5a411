// The progress windows as a transfer shows them: the status line and the bar, with the share
// done written beside the bar, never on it (there it would stand where the filled part ends,
// cut in two colours). Pictures at 1x and 2x for people to look at.

#include "TransferFixture.h"

#include "support/Pictures.h"
#include "windows/settings/TDoctorForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTest>

namespace transfer_test {
namespace {

using ProgressPicturesTest = TransferFixture;

// The number of pixels of `image` inside `area` whose colour is near `colour`.
int pixelsNear(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++count;
        }
    return count;
}

TEST_F(ProgressPicturesTest, TheShareDoneStandsBesideTheBar) {
    startOnLoopback();
    TDoctorForm doctor;
    doctor.LStatus->setText("Sending at speed 120 ...");
    doctor.Gauge->setValue(42);
    form->LStatus->setText("Receiving User Performances...");
    form->Gauge1->setValue(42);
    struct Row {
        QWidget* window;
        QProgressBar* bar;
        const char* name;
    };
    for (Row row : {Row{form.get(), form->Gauge1, "transfer-progress"},
                    Row{&doctor, doctor.Gauge, "transfer-doctor-progress"}}) {
        SCOPED_TRACE(row.name);
        row.window->resize(row.window->size().expandedTo(row.window->sizeHint()));
        row.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window));
        EXPECT_FALSE(row.bar->isTextVisible()) << "nothing written on the bar";
        // The share done in a label of its own, right of the bar with room between.
        QLabel* share = nullptr;
        for (QLabel* label : row.window->findChildren<QLabel*>())
            if (label->text() == "42%")
                share = label;
        ASSERT_NE(share, nullptr) << "the share done is shown";
        const QRect barPlace(row.bar->mapTo(row.window, QPoint(0, 0)), row.bar->size());
        const QRect sharePlace(share->mapTo(row.window, QPoint(0, 0)), share->size());
        const QRect text =
            QStyle::alignedRect(share->layoutDirection(), share->alignment(),
                                share->fontMetrics().size(0, share->text()), sharePlace);
        EXPECT_GE(text.left() - barPlace.right(), 6) << "clear of the bar's end";
        EXPECT_LE(text.right(), row.window->width() - 4) << "inside the window";
        EXPECT_TRUE(text.top() < barPlace.bottom() && text.bottom() > barPlace.top())
            << "on the bar's line";
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = testing_support::savePicture(
                *row.window, QStringLiteral(LORIMBEL_PICTURE_DIR), row.name, ratio);
            EXPECT_GT(testing_support::coloursIn(image, 3), 3u) << "a drawn window";
            const QRect bar(barPlace.topLeft() * ratio, barPlace.size() * ratio);
            EXPECT_EQ(pixelsNear(image, bar.adjusted(2, 2, -2, -2),
                                 row.bar->palette().color(QPalette::Active, QPalette::Text)),
                      0)
                << "no text on the bar";
        }
        row.window->hide();
    }
}

} // namespace
} // namespace transfer_test
