/*
 * Names the application Korvel and exits with RunKorvel's result.
 */
#include "mainwindow/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    return RunKorvel();
}
