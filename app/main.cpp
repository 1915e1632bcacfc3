// SPDX-License-Identifier: GPL-3.0-or-later
// Movaldo: drives, programs and compiles for the 8-servo serial interface.
#include "app/mainwindow.h"
#include "link/switchingline.h"
#include "storage/settings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    movaldo::link::SwitchingLine line;
    movaldo::app::MainWindow window(
        {.line = line, .settingsFile = movaldo::storage::settingsFilePath()});
    window.show();
    return application.exec();
}
