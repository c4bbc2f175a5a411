#include "library/Export.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/store/DumpStore.h"
#include "platform/Error.h"

#include <memory>

namespace library {

void ExportPerformances(std::span<const PerformanceData> performances, const std::string& path) {
    if (performances.empty())
        throw platform::Error("No performance is selected.");
    if (performances.size() > ExportLimit)
        throw platform::Error("A file holds at most " + std::to_string(ExportLimit) +
                              " performances.");
    // The files take their items from a store: this is the export's own.
    cs1x::FileView noFileView;
    cs1x::DumpStore transfer;
    auto bank = std::make_unique<cs1x::TBank>();
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    cs1x::InitUtility(utility);
    for (std::size_t p = 0; p < performances.size(); ++p)
        (*bank)[p] = ImageOf(performances[p]);
    transfer.UserBank = bank.get();
    transfer.EditBuffer = &current;
    transfer.UtilityImage = &utility;
    transfer.Selected.fill(false);
    for (std::size_t p = 0; p < performances.size(); ++p)
        transfer.Selected[p] = true;
    cs1x::SysExFiles files(transfer, noFileView);
    files.WriteItems(path, cs1x::FilterIndexOfName(path));
}

} // namespace library
