#pragma once

#include "bench.h"
#include "main/frm_main.h"
#include "scripted_dialogs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace kolvane::bench {

// The main window with the largest image open, shown and painted once. Nothing may ask the user
// anything: a message box ends the run.
struct ShownWindow
{
    ShownWindow()
    {
        const auto unexpected = [](const testing::ScriptedDialogs::Box &box) {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(box.text));
            std::abort();
        };
        for (const auto &box : dialogs.boxes) // asked while the window was made
            unexpected(box);
        dialogs.onMsgBox = unexpected;
        dialogs.files.push_back(QString::fromStdString(TheFiles().rom.string()));
        window.show();
        window.ui.mnuFileOpen->trigger();
        QCoreApplication::processEvents();
    }
    testing::ScriptedDialogs dialogs;
    frmMain window{dialogs, TheFiles().folder};
    int page = 0;

    // One page change as the user makes it: the new page, then the window's one repaint.
    void NextPage()
    {
        page ^= 1; // every cell changes from one page to the next
        window.Global().ShowPage(page * BYTES_PER_PAGE);
        QCoreApplication::processEvents();
    }
};

} // namespace kolvane::bench
