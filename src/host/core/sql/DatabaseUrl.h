#pragma once

#include <QSqlDatabase>
#include <QString>

namespace cns {

// Where the database is: "sqlite:PATH" (":memory:" for a private in-memory one) or
// "postgresql://user:password@host:port/dbname?host=/socket/dir&option=value".
class DatabaseUrl
{
public:
    static DatabaseUrl parse(const QString &url); // raises EErro on a malformed URL

    QString driver() const { return m_driver; }
    bool isSqlite() const { return m_driver == u"QSQLITE"; }
    QString path() const { return m_path; }       // SQLite file, or PostgreSQL database name
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString text() const { return m_text; }
    QString display() const; // the URL without its password, for messages and logs

    // Opens a connection of this name (replacing one of the same name) and prepares it: SQLite in
    // WAL mode with a busy timeout and foreign keys on; PostgreSQL in UTF-8. Raises EErro with the
    // database's text when it cannot be opened.
    QSqlDatabase open(const QString &connectionName, int busyTimeoutMs = 10000) const;

private:
    QString m_text, m_driver, m_path, m_host, m_user, m_password, m_options;
    int m_port = -1;
};

} // namespace cns
