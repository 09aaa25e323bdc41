#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Senlo"));
    std::fputs("Senlo: the firmware loader window is not part of this build yet.\n", stderr);
    return 1;
}
