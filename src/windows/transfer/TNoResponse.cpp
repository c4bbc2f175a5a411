#include "windows/transfer/TNoResponse.h"

#include "cs1x/DeviceNumber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget* textPage(QWidget* parent, std::initializer_list<const char*> lines,
                  QLabel** numberLabel = nullptr, int numberAfterLine = -1) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(1);
    int index = 0;
    for (const char* line : lines) {
        if (index == numberAfterLine && numberLabel) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(line, page));
            *numberLabel = new QLabel(page);
            row->addWidget(*numberLabel);
            row->addStretch();
            layout->addLayout(row);
        } else {
            layout->addWidget(new QLabel(line, page));
        }
        ++index;
    }
    layout->addStretch();
    return page;
}

} // namespace

TNoResponse::TNoResponse(QWidget* parent) : QDialog(parent) {
    setWindowTitle("No response");
    platform::ui::askDialogFrame(*this);
    platform::ui::setHelpTopic(this, 20);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel("Your CS1x is not responding.", this);
    QFont big = heading->font();
    big.setBold(true);
    heading->setFont(big);
    layout->addWidget(heading);

    Notebook = new QStackedWidget(this);
    QWidget* noAuto = textPage(Notebook,
                               {"There are three possibilities:",
                                "1. As you specified a certain device number in the program:",
                                "you may want to change the device number at the synth",
                                "(Utility / device number) to this value (or ALL) and press Retry.",
                                "2. You want to set the device number of the program to the",
                                "corresponding one of your CS1x. Check the device number",
                                "and set it in the advanced settings.",
                                "3. Your specified Midi ports are not connected with the CS1x",
                                "or the cables are not properly set up. To change the midi",
                                "ports now, press Midi Ports."},
                               &LModelNr, 1);
    noAuto->setObjectName("NoAutoFind");
    QWidget* autoFind =
        textPage(Notebook, {"Check for the following errors:", "1. The synth is not switched on.",
                            "Press Retry after turning it on.",
                            "2. The two midi cables are not properly connected, "
                            "or your ",
                            "To-Host cable is not set up correctly.",
                            "3. The device number at your synth is set to 'Off'. "
                            "In this case",
                            "it can't receive SysEx. Change this by pressing "
                            "Utility ",
                            "and set the device number, e.g. to All, then press "
                            "Retry.",
                            "4. The CS1x is not connected  to the midi ports you "
                            "specified",
                            "in Settings. To change the midi ports now, press", "Midi Ports."});
    autoFind->setObjectName("AutoFind");
    Notebook->addWidget(noAuto);
    Notebook->addWidget(autoFind);
    layout->addWidget(Notebook, 1);
    layout->addWidget(
        new QLabel("When you don't want to establish a connection with the synth now,", this));
    layout->addWidget(new QLabel("press Cancel.", this));

    auto* buttons = new QHBoxLayout;
    BAdvanced = new QPushButton("&Advanced", this);
    BMidiPorts = new QPushButton("&Midi Ports", this);
    BRetry = new QPushButton("&Retry", this);
    BCancel = new QPushButton("&Cancel", this);
    BHelp = new QPushButton("&Help", this);
    BMidiPorts->setDefault(true);
    for (QPushButton* b : {BAdvanced, BMidiPorts, BRetry, BCancel, BHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BAdvanced, &QPushButton::clicked, this, [this] { done(Advanced); });
    connect(BMidiPorts, &QPushButton::clicked, this, [this] { done(MidiPorts); });
    connect(BRetry, &QPushButton::clicked, this, [this] { done(Retry); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { platform::ui::requestHelp(20); });

    resize(372, 320);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TNoResponse::Result TNoResponse::ShowNoResponse(Page page) {
    if (page == Page::NoAutoFind) {
        LModelNr->setText(QString::number(cs1x::DeviceNumber + 1));
        Notebook->setCurrentIndex(0);
        BAdvanced->setVisible(true);
    } else {
        Notebook->setCurrentIndex(1);
        BAdvanced->setVisible(false);
    }
    int result = platform::ui::runModal(*this);
    switch (result) {
    case Advanced:
    case MidiPorts:
    case Retry:
        return static_cast<Result>(result);
    default:
        return Cancel;
    }
}
