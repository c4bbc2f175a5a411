#include "core/LibraryRecording.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/files/ReplacingFile.h"
#include "library/Library.h"
#include "library/Recorder.h"
#include "library/search/SoundSearch.h"

#include <exception>

namespace core {

LibraryRecording::LibraryRecording(const std::string& path, Core* core,
                                   const library::OpenOptions& options)
    : m_core(core), m_library(std::make_unique<library::Library>(
                        path, library::Library::InBackground{}, options,
                        // Every performance kept is searchable by sound, those kept before as well.
                        library::SoundParameterReader(cs1x::ConstantTables), [this] { opened(); })),
      m_recorder(std::make_unique<library::Recorder>(*m_library)) {
    connect(&m_retry, &QTimer::timeout, this, [this] {
        try {
            if (m_recorder->Failing())
                m_recorder->Flush();
        } catch (const std::exception&) {
            // What is kept stays kept; the next round tries again.
        }
    });
    m_recorder->WriteFailed = [this](const std::string& problem) {
        emit notice("The library " + m_library->Path() + " cannot be written at the moment:\n" +
                    problem +
                    "\nWhat comes in meanwhile is kept and written to it as soon as it can be "
                    "written again.");
    };
    library::Recorder& r = *m_recorder;
    if (m_core) {
        m_core->SetLibrary(this);
        Core* c = m_core;
        m_links.push_back(connect(c, &Core::itemsReceived, this, [this, &r](auto items) {
            r.Received(items);
            emit changed();
        }));
        m_links.push_back(connect(c, &Core::sendStarting, this,
                                  [&r](const std::vector<int>& items) { r.SendStarting(items); }));
        m_links.push_back(connect(c, &Core::itemsSent, this, [this, &r](auto items) {
            r.Sent(items);
            emit changed();
        }));
        m_links.push_back(
            connect(c, &Core::itemsOpened, this, [this, &r](const std::string& path, auto items) {
                r.Opened(path, items);
                emit changed();
            }));
        m_links.push_back(connect(c, &Core::bankMade, this,
                                  [this, &r](BankMaker maker, const cs1x::TBank& bank, int count) {
                                      r.Made(maker == BankMaker::Randomizer
                                                 ? library::Source::Randomizer
                                                 : library::Source::BankCompiler,
                                             bank, count);
                                      emit changed();
                                  }));
    }
    cs1x::ReplacingFile::BeforeReplace = [&r](const std::string& target) {
        r.FileReplacing(target);
    };
}

LibraryRecording::~LibraryRecording() {
    cs1x::ReplacingFile::BeforeReplace = nullptr;
    for (const QMetaObject::Connection& link : m_links)
        disconnect(link);
    if (m_core && m_core->Library() == this)
        m_core->SetLibrary(nullptr);
    // What is still kept gets a last chance: the opening is finished now (without waiting for
    // another program's lock) and the entries written.
    try {
        if (m_recorder->Kept() > 0) {
            m_library->FinishOpening();
            m_recorder->Flush();
        }
    } catch (const std::exception&) {
        // Nothing more can be done for them at exit.
    }
}

bool LibraryRecording::Ready() const {
    return m_library->CurrentState() != library::Library::State::Opening;
}

void LibraryRecording::opened() {
    if (!m_library->IsOpen()) {
        emit notice(ProblemText());
        return;
    }
    m_recorder->Flush();
    m_retry.start(RetryMs);
    emit changed();
}

std::string LibraryRecording::ProblemText() const {
    if (m_library->IsOpen())
        return {};
    if (!Ready())
        return "The library " + m_library->Path() +
               " is being opened and checked; it is ready in a moment.";
    std::string text = "The library " + m_library->Path() +
                       " cannot be used, so Lorimbel works on without it:\n" + m_library->Problem();
    if (!m_library->DamagedCopy().empty())
        text += "\nThe damaged file is kept as " + m_library->DamagedCopy() +
                "; the next start begins a new library.";
    return text;
}

std::string LibraryRecording::UndoLastOverwrite() {
    if (!m_core) {
        // Only a file can be put back without the transfers.
        cs1x::TBank* noBank = nullptr;
        cs1x::TPerformanceImage* noCurrent = nullptr;
        std::array<bool, cs1x::ItemCount> noSelection{};
        return m_recorder->UndoLast({noBank, noCurrent, noSelection}, [] {}).message;
    }
    Core& c = *m_core;
    cs1x::DumpTransfer& t = c.Transfer();
    const auto result = m_recorder->UndoLast({t.UserBank, t.EditBuffer, t.Selected},
                                             [&c, &t] { c.SendItems(ItemSet::Of(t.Selected)); });
    return result.message;
}

std::string LibraryRecording::UndoQuestion() {
    return m_recorder->UndoQuestion();
}

} // namespace core
