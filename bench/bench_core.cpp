// Kernel figures: document numbering over a large table, opening an
// account set and logging in.
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Login.h"
#include "core/Numbering.h"
#include "core/Password.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace qx;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    DataFolder::ensure();

    // Opening the delivered account set and logging in as Admin.
    const double login = medianMs(7, [] {
        Db::close();
        Login(QStringLiteral("001"), QStringLiteral("Admin"), QString());
    });
    figure("core.open_account_set_and_login", login, "ms");
    // The same with a real password: the argon2id check is part of the cost.
    Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, OperatorEnabled) "
                         "values ('0002', 'Bench', '操作员', ?, ?)"),
          {HashPassword(QStringLiteral("secret-1")), true});
    const double loginPw = medianMs(7, [] {
        Db::close();
        Login(QStringLiteral("001"), QStringLiteral("Bench"), QStringLiteral("secret-1"));
    });
    figure("core.open_account_set_and_login_with_password", loginPw, "ms");

    // 1,000,000 stored quote numbers over ten years of dates.
    const int n = 1000000;
    {
        Transaction tx;
        QSqlQuery q(Db::working());
        q.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag) values (?, ?)"));
        const QDate start(2016, 1, 1);
        for (int i = 1; i <= n; ++i) {
            q.bindValue(0, QStringLiteral("BJ-%1-%2").arg(start.addDays(i / 300).toString(QStringLiteral("yyyyMMdd"))).arg(i, 6, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("报价单"));
            q.exec();
        }
        tx.commit();
    }
    Query(QStringLiteral("analyze"));
    TvnRecNo rec;
    rec.BillDate = QDateTime::currentDateTime();
    QString number;
    const double fast = medianMs(21, [&] { number = MakeBillNoById(rec, 2); });
    figure("core.next_document_number_1m", fast, "ms");
    const double naive = medianMs(3, [&] { HighestSerial(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), rec.BillPrefix2, false); });
    figure("core.next_document_number_1m_naive_scan", naive, "ms");
    return 0;
}
