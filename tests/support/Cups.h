/*
 * Runs a private cupsd from a temporary folder and adds one printer to it. start() checks for the
 * tools and the driver, writes the scheduler's two configuration files, launches cupsd in the
 * foreground and waits for its socket to appear. It then points CUPS clients at that socket
 * (environment and cupsSetServer) and adds the printer as the default with lpadmin. The other
 * helpers run CUPS tools through run(), which passes the same socket, so they need a successful
 * start() first. stop(), also run by the destructor, ends cupsd and clears the server setting.
 */
#pragma once
// A CUPS scheduler of the test's own (own configuration, spool and socket
// in a temporary folder, reached through CUPS_SERVER) with one printer
// using the CUPS-PDF driver whose output lands in a file. Nothing of the
// system's printing is touched. start() says why when it cannot run, so
// the test can skip with that reason.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

#ifdef QX_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace qxtest {

class PrivateCups {
public:
    // The queue name that lpadmin, cupsaccept/cupsreject, cupsenable/cupsdisable and removePrinter
    // all address.
    static constexpr const char *kPrinter = "QuovixPDF";

    ~PrivateCups() { stop(); }

    // Empty when the printer is ready; otherwise the reason it is not.
    QString start()
    {
#ifndef QX_HAVE_CUPS
        return QStringLiteral("built without CUPS");
#else
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};
        // With search paths given, findExecutable looks only in those folders, not in PATH, and
        // returns an empty string when nothing is found.
        m_cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), sbin);
        m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), sbin);
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (m_cupsd.isEmpty() || m_lpadmin.isEmpty())
            return QStringLiteral("cupsd or lpadmin is not installed (Debian package cups)");
        if (!QFile::exists(ppd))
            return QStringLiteral("the CUPS-PDF driver is not installed (Debian package printer-driver-cups-pdf)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QDir d(m_dir.path());
        // mkpath creates each subfolder; "out" is where the file device writes the printer's
        // output.
        for (const char *sub : {"spool", "tmp", "cache", "state", "out"})
            d.mkpath(QLatin1String(sub));
        // Filters and the file device run as the scheduler's user (lp when root).
        for (const char *sub : {"tmp", "out"})
            QFile::setPermissions(d.filePath(QLatin1String(sub)), QFileDevice::Permissions(0x7777));
        // The socket lives inside the temporary folder, and its appearance is the sign that cupsd
        // is listening.
        m_socket = d.filePath(QStringLiteral("cups.sock"));
        write(d.filePath(QStringLiteral("cupsd.conf")),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                  .arg(m_socket));
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-gn")});
        id.waitForFinished(5000);
        // SystemGroup is root when running as root; otherwise it is the primary group printed by
        // `id -gn`, which is empty if id fails.
        const QString group = getuid() == 0 ? QStringLiteral("root") : QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        write(d.filePath(QStringLiteral("cups-files.conf")),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                             "AccessLog %1/access_log\nErrorLog %1/error_log\nPageLog %1/page_log\nFileDevice Yes\nSystemGroup %2\n")
                  .arg(d.path(), group));
        m_cupsdProcess.setProgram(m_cupsd);
        // -f keeps cupsd in the foreground, so this QProcess owns it and stop() can end it; -c and
        // -s name the two files written above.
        m_cupsdProcess.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("cupsd.conf")),
                                     QStringLiteral("-s"), d.filePath(QStringLiteral("cups-files.conf"))});
        m_cupsdProcess.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsdProcess.start();
        if (!m_cupsdProcess.waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + m_cupsdProcess.errorString();
        // Polls up to 100 times at 100 ms, about 10 s, and gives up early with cupsd's output and
        // the error log if the process exits.
        for (int i = 0; i < 100 && !QFile::exists(m_socket); ++i) {
            if (m_cupsdProcess.state() != QProcess::Running)
                return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_cupsdProcess.readAll()) + log();
            QThread::msleep(100);
        }
        if (!QFile::exists(m_socket))
            return QStringLiteral("cupsd opened no socket") + log();
        // The variable serves child processes, and cupsSetServer serves libcups calls made in this
        // process.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        cupsSetServer(m_socket.toLocal8Bit().constData());
        QString out;
        // -E enables the queue and has it accept jobs, -v sets the file device to outputFile(),
        // and -P sets the PPD; the second call makes the queue the default. `out` holds the output
        // of the last call run.
        if (!run(m_lpadmin, {QStringLiteral("-p"), QLatin1String(kPrinter), QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("file://") + outputFile(), QStringLiteral("-P"), ppd},
                 &out)
            || !run(m_lpadmin, {QStringLiteral("-d"), QLatin1String(kPrinter)}, &out))
            return QStringLiteral("lpadmin failed: ") + out + log();
        return QString();
#endif
    }

    void stop()
    {
        if (m_cupsdProcess.state() != QProcess::NotRunning) {
            m_cupsdProcess.terminate();
            if (!m_cupsdProcess.waitForFinished(5000))
                m_cupsdProcess.kill();
            m_cupsdProcess.waitForFinished(2000);
        }
#ifdef QX_HAVE_CUPS
        // The client setting is cleared only once start() has reached the socket step.
        if (!m_socket.isEmpty()) {
            qunsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
#endif
    }

    // Where the printer's output goes (PostScript made by the driver).
    QString outputFile() const { return QDir(m_dir.path()).filePath(QStringLiteral("out/job.ps")); }

    // cupsreject / cupsaccept with a reason, as an operator at a jam would.
    bool setAccepting(bool accepting, const QString &reason = QString())
    {
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};
        const QString tool = QStandardPaths::findExecutable(accepting ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"), sbin);
        QStringList args;
        if (!reason.isEmpty())
            args << QStringLiteral("-r") << reason;
        // The printer name is appended after the optional reason; a missing tool gives false
        // without running anything.
        return !tool.isEmpty() && run(tool, args << QLatin1String(kPrinter));
    }

    // cupsdisable / cupsenable: a stopped printer keeps jobs queued.
    bool setEnabled(bool enabled, const QString &reason = QString())
    {
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};
        const QString tool = QStandardPaths::findExecutable(enabled ? QStringLiteral("cupsenable") : QStringLiteral("cupsdisable"), sbin);
        QStringList args;
        if (!reason.isEmpty())
            args << QStringLiteral("-r") << reason;
        return !tool.isEmpty() && run(tool, args << QLatin1String(kPrinter));
    }

    // Uses the lpadmin path that start() found.
    bool removePrinter() { return run(m_lpadmin, {QStringLiteral("-x"), QLatin1String(kPrinter)}); }

    // Waits until the printer's output file holds a finished job.
    QByteArray waitForOutput(int ms = 30000) const
    {
        QByteArray last;
        // Reads every 200 ms, about 150 times for the default 30000 ms. A result is returned only
        // when two reads in a row match, are not empty and contain "%%EOF", so a file still being
        // written is not taken. On timeout the result is empty.
        for (int waited = 0; waited < ms; waited += 200) {
            QFile f(outputFile());
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray b = f.readAll();
                if (!b.isEmpty() && b == last && b.contains("%%EOF"))
                    return b;
                last = b;
            }
            // qWait keeps the event loop running between reads.
            QTest::qWait(200);
        }
        return QByteArray();
    }

    QString log() const
    {
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("error_log")));
        // Gives the last 2000 bytes behind a newline, ready to append to a failure reason, or an
        // empty string when there is no log.
        return f.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

private:
    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        // Overwrites the file; a file that cannot be opened is silently left unwritten.
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    bool run(const QString &tool, const QStringList &args, QString *out = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The socket overrides any CUPS_SERVER inherited from the environment.
        env.insert(QStringLiteral("CUPS_SERVER"), m_socket);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, args);
        // Succeeds only on a normal exit with code 0 within 15 s; the merged output is still read
        // on failure for the message.
        const bool ok = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    // By default QTemporaryDir removes the folder on destruction, which happens after the
    // destructor's stop() has ended cupsd.
    QTemporaryDir m_dir{QDir::temp().filePath(QStringLiteral("qxcups-XXXXXX"))};
    QString m_cupsd, m_lpadmin, m_socket;
    QProcess m_cupsdProcess;
};

} // namespace qxtest
