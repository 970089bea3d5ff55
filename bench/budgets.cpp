#include "budgets.h"

namespace kolvane::bench {

std::vector<Budget> Budgets()
{
    const std::string offscreen = "offscreen";
    const std::string xvfb = "Xvfb";
    const std::string none = "in process";
    std::vector<Budget> budgets{
        {"PageRedraw", "StyleSheetLabels", offscreen, 0.1, 0.25},
    };
    for (const std::string &shape : ScanShapes()) {
        budgets.push_back({"Scan/" + shape, "Scan/" + shape + "/memchr", none, 3.0});
        budgets.push_back(
            {"Scan/" + shape + "/" + PortableScan(), "Scan/" + shape + "/memchr", none, 6.0});
    }
    const std::string first = ScanShapes().front();
    budgets.insert(
        budgets.end(),
        {
            {"Scan/" + first + "/memchr", "MemchrAlone/" + first, none},
            {"LoadRom", "PlainRead", none, 1.2},
            {"SaveRom", "PlainWrite", none, 1.5},
            {"PageRedrawOnX11", "FloorOnX11", xvfb + ", one core", 2.0},
            {"PageRedrawOnX11/TwoCores", "FloorOnX11/TwoCores", xvfb + ", two cores"},
            // Start-up ratios are the medians of the ratios of starts made in pairs.
            {"StartUpOnX11", "StartUpOnX11/EmptyWindow", xvfb, 1.5},
            {"StartUpOnX11/AgainstTextWindow", "StartUpOnX11/TextWindow", xvfb, 1.2},
            // What two lines of text alone cost any Qt window over the empty one.
            {"StartUpOnX11/TextWindowAgainstEmpty", "StartUpOnX11/EmptyWindow", xvfb},
            // How far the least Qt window stands from the display's own floor.
            {"StartUpOnX11/EmptyWindow", "StartUpOnX11/RawXWindow", xvfb},
            {"StartUpOffscreen", "StartUpOffscreen/EmptyWindow", offscreen},
            {"StartUpOffscreen/AgainstTextWindow", "StartUpOffscreen/TextWindow", offscreen},
            {"PeakMemory/ImageOpened", "PeakMemory/DialogCancelled", offscreen, 1.2, 0,
             Budget::Kind::PeakMemory},
        });
    return budgets;
}

} // namespace kolvane::bench
