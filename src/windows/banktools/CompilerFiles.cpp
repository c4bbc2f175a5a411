#include "windows/banktools/CompilerFiles.h"

#include "core/Core.h"
#include "cs1x/PerformanceBlocks.h"
#include "smf/TSMF.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <stdexcept>

namespace banktools {

namespace files {

std::unique_ptr<TSMF> open(const std::string& path) {
    std::unique_ptr<TSMF> smf = core::Core::current().OpenSmfFile(cs1x::FileKindBankCompiler, path);
    if (!smf)
        throw std::runtime_error("Error loading " + path + ".");
    return smf;
}

cs1x::FileItemLines list(TSMF& smf) {
    cs1x::FileItemLines lines;
    core::Core::current().ListFileItems(smf, cs1x::FileKindBankCompiler, lines);
    return lines;
}

std::span<const BYTE> locate(PTrackEvent common, int kind) {
    return cs1x::GetAdrSMF(common, kind);
}

void copy(PTrackEvent common, int kind, cs1x::TPerformanceImage& target) {
    cs1x::CopyBlockFromSMF(common, kind, cs1x::BlockImage(target, kind));
}

} // namespace files

QString fileSuffix(const QString& fileName) {
    const int dot = fileName.lastIndexOf('.');
    return dot > 0 ? fileName.mid(dot) : QString();
}

bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains("..");
}

QString lastComponent(const QString& directory) {
    const QString name = QFileInfo(directory).fileName();
    return name.isEmpty() ? directory : name;
}

std::vector<std::pair<QString, QString>> drivePlaces() {
    std::vector<std::pair<QString, QString>> places{
        {"Home (" + QDir::homePath() + ")", QDir::homePath()}, {"Root (/)", "/"}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (root.startsWith("/media/") || root.startsWith("/run/media/") ||
            root.startsWith("/mnt/"))
            places.emplace_back(volume.displayName() + " (" + root + ")", root);
    }
    return places;
}

} // namespace banktools
