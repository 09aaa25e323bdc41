// Datalog CSV files: the held datalog as CSV, the user's save, and the graph export table.
#include "formmain.h"

void TFormMain::SaveUserDatalog1Click() {}
void TFormMain::ExportDatatocsv1Click() {}

QString TFormMain::DatalogTrailer() const
{
    return QString();
}

bool TFormMain::SaveDatalogCsv(const QString &)
{
    return false;
}
