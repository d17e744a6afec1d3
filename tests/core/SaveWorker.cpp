// Saves new quotes with three lines each, as fast as it can, for the
// concurrency test: quovix-save-worker COUNT sqlite FILE | pg HOST PORT DB USER PASSWORD
#include "core/DataSet.h"
#include "core/DocumentSave.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <cstdio>

using namespace qx;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Fewer than four arguments ends with exit code 2 before any connection is made. The pg branch
    // reads its later arguments with value(), so any that are absent become empty text, or port 0,
    // instead of an index error.
    if (a.size() < 4)
        return 2;
    ConnectionParams p;
    if (a.at(2) == QLatin1String("pg")) {
        p.backend = Backend::Postgres;
        p.host = a.value(3);
        p.port = a.value(4).toInt();
        p.database = a.value(5);
        p.user = a.value(6);
        p.password = a.value(7);
    } else {
        // Any backend word other than pg takes the sqlite form, with the file as the fourth
        // argument.
        p.file = a.at(3);
    }
    try {
        Db::open(p);
        DataSet head, items;
        // The condition 1 = 0 matches no row, so opening the head set gives the TQuo columns with
        // nothing loaded.
        head.setQuery(QStringLiteral("select * from TQuo where 1 = 0"));
        head.setUpdateTable(QStringLiteral("TQuo"));
        items.setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0"));
        items.setUpdateTable(QStringLiteral("TQuos"));
        // Pairs the line field QuosACode with the head field QuoACode, so the line set follows the
        // head set as its master.
        items.setMaster(&head, {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}});
        head.open();
        const NumberRule rule{QStringLiteral("QuoACode"), 2, QString(), QStringLiteral("QuoDate")};
        // The count is parsed again on every pass. Text that is not a number gives 0, and then no
        // quote is saved.
        for (int i = 0; i < a.at(1).toInt(); ++i) {
            head.append();
            head.setField(QStringLiteral("QuoFlag"), QStringLiteral("报价单"));
            head.setField(QStringLiteral("QuoDate"), QDate::currentDate());
            head.post();
            for (int l = 1; l <= 3; ++l) {
                // Three lines per quote, numbered 1 to 3 in QuosShowID and QuosNumber. Each has
                // ItemID 0, the value the line query selects on.
                items.append();
                items.setField(QStringLiteral("ItemID"), 0);
                items.setField(QStringLiteral("QuosShowID"), l);
                items.setField(QStringLiteral("QuosNumber"), l);
                items.post();
            }
            // Head and lines are saved together only after the head and all three lines are
            // posted. The one rule object serves every quote.
            SaveDocument(&head, {&head, &items}, &rule);
        }
    } catch (const Error &e) {
        // An Error from opening or from any save stops the loop at once and gives exit code 1.
        // Code 2 means bad arguments, and 0 means every quote was saved.
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
