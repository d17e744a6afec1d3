// An operator entering quotes as fast as the window lets him, for the
// concurrency test: quovix-quote-worker FOLDER LINKSCODE TAG QUOTES LINES
// logs into the account set as the delivered administrator and saves
// QUOTES quotes of LINES item lines each through the quote window. The
// quote's title is TAG-n and each of its lines carries the same text in
// QuosMemo, so the test can tell which lines belong to which quote. Any
// message box fails the run: its text goes to stderr, exit code 1.
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Error.h"
#include "core/Login.h"
#include "quotations/QuoteFrm.h"
#include "quotations/Register.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <cstdio>
#include <cstdlib>

using namespace qx;

namespace {

QStringList g_said;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    std::exit(1);
}

void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QAbstractButton *>(QLatin1String(name));
    if (!b || !b->isEnabled())
        fail(QStringLiteral("button %1 missing or disabled").arg(QLatin1String(name)));
    b->click();
    if (!g_said.isEmpty())
        fail(QStringLiteral("after %1: %2").arg(QLatin1String(name), g_said.join(QStringLiteral(" | "))));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6)
        fail(QStringLiteral("usage: quovix-quote-worker FOLDER LINKSCODE TAG QUOTES LINES"));
    const QString tag = a.at(3);
    const int quotes = a.at(4).toInt(), lines = a.at(5).toInt();
    ui::SetMessageHook([](const ui::MessageRecord &r) {
        g_said << r.text;
        return true;
    });
    quotations::RegisterQuotations();
    try {
        DataFolder::setPath(a.at(1));
        const LoginResult r = Login(a.at(2), QStringLiteral("Admin"), QString());
        if (r.status != LoginStatus::Ok)
            fail(r.message);
        ui::InstallAuthorityMessages();
        quotations::TfrmQuote w;
        w.resize(1366, 700);
        w.show();
        if (!g_said.isEmpty())
            fail(g_said.join(QStringLiteral(" | ")));
        for (int q = 1; q <= quotes; ++q) {
            const QString title = QStringLiteral("%1-%2").arg(tag).arg(q);
            click(&w, "btnNew");
            w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
            w.data()->setField(QStringLiteral("QuoType"), QStringLiteral("常规"));
            w.data()->setField(QStringLiteral("QuoTitle"), title);
            for (int l = 1; l <= lines; ++l) {
                click(&w, "btnNewQuoItem");
                w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G01"));
                w.lines()->setField(QStringLiteral("QuosPrice"), 100.0 + l);
                w.lines()->setField(QStringLiteral("QuosNumber"), double(l));
                w.lines()->setField(QStringLiteral("QuosMemo"), title);
                w.lines()->post();
            }
            click(&w, "btnSave");
            if (w.isEditing())
                fail(QStringLiteral("%1 still being edited after 保存").arg(title));
        }
    } catch (const Error &e) {
        fail(e.message());
    }
    DataFolder::closeListDb();
    return 0;
}
