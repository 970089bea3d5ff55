// Page redraw on X11: the redraw program under a new Xvfb. Where the scheduler puts the server
// and the program changes the figures twofold from one run to the next, since waking a process
// on another core costs a VM as much as the work, so each run pins them: sharing one core,
// which leaves the work alone and repeats within a few percent (the budget); and on cores of
// their own, as on a desktop (shown for scale).
#include "bench.h"

#include <string>

namespace kolvane::bench {

namespace {

void RedrawOnX11(Results &results, int serverCore, int programCore, const std::string &suffix)
{
    const std::string command = "taskset -c " + std::to_string(serverCore)
                                + " xvfb-run -a -s '-screen 0 1280x1024x24' taskset -c "
                                + std::to_string(programCore) + " env QT_QPA_PLATFORM=xcb \""
                                + KOLVANE_X11_REDRAW + "\" 2>/dev/null";
    const std::vector<double> figures = NumbersPrintedBy(command, 2);
    if (figures.size() == 2 && figures[0] > 0 && figures[1] > 0) {
        results.nanoseconds["PageRedrawOnX11" + suffix] = figures[0];
        results.nanoseconds["FloorOnX11" + suffix] = figures[1];
    }
}

} // namespace

void MeasureX11Redraw(Results &results, const Wanted &wanted)
{
    if (!wanted("PageRedrawOnX11"))
        return;
    const std::vector<int> cores = LastCores(2);
    RedrawOnX11(results, cores[0], cores[0], "");
    RedrawOnX11(results, cores[0], cores[1], "/TwoCores");
}

} // namespace kolvane::bench
