#include "accessibility.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The window tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kolvane::InstallAccessibleFactories();
    // What the windows' own figures are drawn for: a desktop font whose text fits the pixel
    // design. The layout tests set other fonts row by row; no test takes the machine's.
    QFont reference(QStringLiteral("Liberation Sans"));
    reference.setPointSizeF(7);
    QApplication::setFont(reference);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
