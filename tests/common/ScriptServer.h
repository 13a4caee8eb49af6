#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// A self-signed certificate for 127.0.0.1 and localhost, for the tests' TLS servers.
inline bool MakeTestCertificate(const QString& certFile, const QString& keyFile)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyFile, "-out",
                              certFile, "-days", "2", "-subj", "/CN=localhost", "-addext",
                              "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

// A test server written in Python (Debian's interpreter, which has the modules the scripts need), on
// 127.0.0.1; it prints "READY <port>" once it listens, and is stopped when the object goes, also when
// a test fails.
class ScriptServer
{
public:
    bool start(const QString& script, const QStringList& args)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{script} + args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_output.contains('\n') && m_process.waitForReadyRead(10000))
            m_output += m_process.readAll();
        const qsizetype end = m_output.indexOf('\n');
        const QList<QByteArray> words = m_output.left(end).trimmed().split(' ');
        if (end < 0 || words.size() != 2 || words[0] != "READY")
            return false;
        port = words[1].toInt();
        m_output.remove(0, end + 1);
        return true;
    }
    // How many lines the server has printed that read word since it said READY (without waiting; a
    // test polls it from its event loop, e.g. with QTRY_VERIFY or a timer).
    int said(const QByteArray& word)
    {
        m_output += m_process.readAllStandardOutput();
        int n = 0;
        for (const QByteArray& line : m_output.split('\n'))
            n += line.trimmed() == word;
        return n;
    }
    ~ScriptServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    int port = 0;

private:
    QProcess m_process;
    QByteArray m_output;
};

// The test SMTP server (aiosmtpd): every message it takes is written as <n>.json into a folder.
class SmtpServer : public ScriptServer
{
public:
    bool start(const QStringList& args, const QString& outDir)
    {
        m_out = outDir;
        QDir().mkpath(outDir);
        return ScriptServer::start(QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/tests/mail/smtp_server.py"),
                                   QStringList{"--out", outDir} + args);
    }
    QJsonObject message(int n = 1) const
    {
        QFile f(m_out + QStringLiteral("/%1.json").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    int received() const { return QDir(m_out).entryList({"*.json"}).size(); }
    // Every RCPT TO address the server heard, in order, whether it took it or not.
    QStringList rcptTo() const
    {
        QFile f(m_out + QStringLiteral("/rcpt.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_out;
};
