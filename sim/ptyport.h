#pragma once
// The pseudo-terminal side the simulated peers share.

#include <QByteArray>
#include <QString>
#include <atomic>

namespace sim {

// Opens a pseudo-terminal pair in raw mode and keeps only its master, non-blocking and closed on exec: with no
// slave descriptor of ours, the program's close of the port is seen as a hang-up. The master, or -1 with error
// set; slavePath is the path the program opens.
int openPtyMaster(QString &slavePath, QString *error);

// Writes bytes to the non-blocking fd, waiting up to giveUpMs in all for room: a full queue that nobody reads
// must not hang the peer. A set stop ends the write early.
void writeAllNonBlocking(int fd, const QByteArray &bytes, int giveUpMs, const std::atomic<bool> *stop = nullptr);

} // namespace sim
