// Memory: the image's own cost, opened through the real file dialog: the peak with the image
// open, against the peak after the same dialog was shown and cancelled, each in a fresh process.
#include "bench.h"

namespace kolvane::bench {

void MeasureMemory(Results &results, const Wanted &wanted)
{
    if (!wanted("PeakMemory"))
        return;
    for (const std::string what : {"cancel", "open"}) {
        const std::string command = "env QT_QPA_PLATFORM=offscreen \"" KOLVANE_MEMORY_PROBE "\" "
                                    + what + " \"" + TheFiles().folder.string() + "\" 2>/dev/null";
        const std::vector<double> kib = NumbersPrintedBy(command, 1);
        if (!kib.empty())
            results
                .peakKiB[what == "open" ? "PeakMemory/ImageOpened" : "PeakMemory/DialogCancelled"]
                = static_cast<long>(kib[0]);
    }
}

} // namespace kolvane::bench
