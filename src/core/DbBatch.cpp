/*
 * Builds one PostgreSQL statement from parts, each a WITH query named s0, s1 and so on, and sends
 * it in a single exec. Values are rendered into the SQL as parts are added: plain values become
 * bound parameters, column references become subselects on an earlier part, and expressions have
 * their :names filled recursively. Gate part numbers are kept so that passed() can tie each later
 * write to the last gate's row. run() reads back at most one row per part as JSON for value to
 * look up.
 */
#include "core/DbBatch.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace {

struct TColumnRef
{
    int part = 0;
    QString name;
};

struct TExpr
{
    QString sql;
    TParams params;
};

QString partName(int part)
{
    return QStringLiteral("s") + QString::number(part);
}

} // namespace

Q_DECLARE_METATYPE(TColumnRef)
Q_DECLARE_METATYPE(TExpr)

namespace Db {

QVariant Batch::column(int part, const QString& name)
{
    return QVariant::fromValue(TColumnRef{part, name});
}

QVariant Batch::expr(const QString& sql, const TParams& params)
{
    return QVariant::fromValue(TExpr{sql, params});
}

QString Batch::passed() const
{
    // Only the last gate is tested, since each later gate already requires the one before through
    // :passed; with no gate there is nothing to wait for.
    return m_gates.isEmpty() ? QStringLiteral("true")
                             : QStringLiteral("exists (select 1 from ") + partName(m_gates.last()) + ')';
}

QString Batch::render(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<TColumnRef>()) {
        const auto ref = value.value<TColumnRef>();
        // A column of an earlier part becomes a subselect on that part's CTE, null when that part
        // gave no row.
        return QStringLiteral("(select [") + ref.name + QStringLiteral("] from ") + partName(ref.part) + ')';
    }
    if (value.metaType() == QMetaType::fromType<TExpr>()) {
        const auto e = value.value<TExpr>();
        // Each :name is replaced by the rendered value of the first param with that name, so
        // params may themselves be columns or expressions; an unknown name or an open quote
        // throws.
        const QString out = ReplaceNames(e.sql, [&](const QString& name) {
            for (const auto& p : e.params)
                if (p.first == name)
                    return render(p.second);
            throw DbError(QStringLiteral("No value for :") + name + QStringLiteral(" in: ") + e.sql);
        });
        if (out.isNull())
            throw DbError(QStringLiteral("An open quote in: ") + e.sql);
        return out;
    }
    // Any other value is bound: the first becomes :b0, the next :b1, in the order they are
    // rendered.
    const QString name = QStringLiteral("b") + QString::number(m_params.size());
    m_params.append({name, value});
    return ':' + name;
}

int Batch::add(const QString& sql, bool gate)
{
    m_parts << sql;
    const int part = int(m_parts.size()) - 1;
    if (gate)
        m_gates << part;
    return part;
}

int Batch::gate(const QString& sql, TParams params)
{
    if (!m_gates.isEmpty() && !sql.contains(QLatin1String(":passed")))
        throw DbError(QStringLiteral("A later gate must wait for the earlier ones: ") + sql);
    // A gate after one that writes could refuse and leave that write done.
    if (m_gateWrote)
        throw DbError(QStringLiteral("Only the last gate may write: ") + sql);
    // A gate not starting with select counts as writing, after which no further gate is accepted.
    m_gateWrote = !sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    // passed() is read before this part is added, so :passed means the previous gate: for the
    // second gate it is "exists (select 1 from s0)".
    params.append({QStringLiteral("passed"), expr(passed())});
    return add(render(expr(sql, params)), true);
}

int Batch::insert(const QString& table, const TParams& values, const QVariant& onlyIf)
{
    QStringList columns, texts;
    for (const auto& v : values) {
        columns << '[' + v.first + ']';
        texts << render(columnValue(v.first, v.second));
    }
    QString condition = passed();
    if (onlyIf.isValid())
        condition += QStringLiteral(" and ") + render(onlyIf);
    // Values come through select ... where, so a failed condition inserts no row rather than
    // raising an error.
    return add(QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                   QStringLiteral(") select ") + texts.join(QStringLiteral(", ")) + QStringLiteral(" where ") +
                   condition + QStringLiteral(" returning *"),
               false);
}

int Batch::update(const QString& table, const QString& keyColumn, int key, const TParams& values)
{
    QStringList sets;
    for (const auto& v : values)
        sets << '[' + v.first + QStringLiteral("] = ") + render(columnValue(v.first, v.second));
    sets << QStringLiteral("[RowVersion] = coalesce([RowVersion], 0) + 1");
    return add(QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                   QStringLiteral(" where [") + keyColumn + QStringLiteral("] = ") + render(key) +
                   QStringLiteral(" and ") + passed() + QStringLiteral(" returning *"),
               false);
}

bool Batch::run()
{
    QStringList with, rows;
    for (int i = 0; i < m_parts.size(); ++i) {
        with << partName(i) + QStringLiteral(" as (") + m_parts.at(i) + ')';
        rows << QStringLiteral("(select row_to_json(") + partName(i) + QStringLiteral(") from ") + partName(i) +
                    QStringLiteral(" limit 1)");
    }
    // Each data-modifying CTE runs whether or not the outer select reads it, which is why every
    // write carries its own passed() test; the select only collects one row per part as JSON.
    QSqlQuery q = exec(QStringLiteral("with ") + with.join(QStringLiteral(", ")) + QStringLiteral(" select ") +
                           rows.join(QStringLiteral(", ")),
                       m_params);
    if (!q.next())
        throw DbError(QStringLiteral("The batch gave no answer."));
    m_rows.clear();
    for (int i = 0; i < m_parts.size(); ++i)
        m_rows << QJsonDocument::fromJson(q.value(i).toString().toUtf8()).object();
    for (int gate : m_gates)
        if (m_rows.at(gate).isEmpty())
            return false;
    return true;
}

QVariant Batch::value(int part, const QString& name) const
{
    if (part < 0 || part >= m_rows.size())
        return QVariant();
    // The name is lowered before lookup, so keys are matched in lower case only; a part outside
    // the rows gives null.
    return m_rows.at(part).value(name.toLower()).toVariant();
}

} // namespace Db
