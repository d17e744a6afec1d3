#include "Splitters.h"

#include "core/DataFolder.h"
#include "core/Session.h"

#include <QDir>
#include <QSettings>
#include <QSplitter>

#include <memory>

namespace qx::ui {

namespace {

QSettings &store()
{
    // The data folder of this run (tests and --data-dir change it).
    static std::unique_ptr<QSettings> s;
    const QString file = QDir(DataFolder::path()).filePath(QStringLiteral("layout.ini"));
    if (!s || s->fileName() != file)
        s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return *s;
}

QString keyOf(const QSplitter *splitter)
{
    const QString op = session().CurrentOperatorCode.isEmpty() ? QStringLiteral("-") : session().CurrentOperatorCode;
    // The window it belongs to, also when that is a tab of the main window.
    QString window;
    for (const QWidget *w = splitter; w && window.isEmpty(); w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("Tfrm")))
            window = w->objectName();
    return QStringLiteral("%1/%2/%3").arg(op, window, splitter->objectName());
}

} // namespace

void RememberSplitter(QSplitter *splitter, const QList<int> &defaults)
{
    const QString key = keyOf(splitter);
    QList<int> sizes;
    for (const QVariant &v : store().value(key).toList())
        sizes << v.toInt();
    // Kept sizes of another shape (panes added since) are not used.
    const bool kept = sizes.size() == splitter->count() && std::any_of(sizes.cbegin(), sizes.cend(), [](int s) { return s > 0; });
    splitter->setSizes(kept ? sizes : defaults);
    if (splitter->property("qxRemembered").toBool())
        return;
    splitter->setProperty("qxRemembered", true);
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter] {
        QVariantList v;
        for (int s : splitter->sizes())
            v << s;
        store().setValue(keyOf(splitter), v);
    });
}

} // namespace qx::ui
