/*
 * Reads a libpq result forward, one held result at a time. The constructor takes the column layout
 * from the first result. next walks rows within m_current and, past its last row, asks take for
 * the next result. take serves results buffered by detach first, then a failure recorded while
 * buffering, then the live connection. detach and connectionGone cut the stream off from the
 * connection, and the destructor drains whatever is left unread.
 */
#include "TPgRowStream.h"

#include "EDBException.h"
#include "EDataSetError.h"
#include "TPgConnection.h"

#include <utility>

TPgRowStream::TPgRowStream(TPgConnection& connection, TPgResult first)
    : m_connection(&connection), m_current(std::move(first)) {
    const int columns = PQnfields(m_current.get());
    for (int i = 0; i < columns; ++i) {
        m_fields.push_back(TPgQuery::columnField(m_current.get(), i));
        m_types.push_back(PQftype(m_current.get(), i));
    }
    // A first result without rows puts the stream at its end at once: dropping m_current makes eof
    // true and next do nothing.
    m_empty = PQntuples(m_current.get()) == 0;
    if (m_empty)
        m_current.reset();
}

TPgRowStream::~TPgRowStream() {
    if (!m_connection)
        return;
    try {
        // Each remaining result is fetched and dropped at once until streamResult returns null.
        while (m_connection && m_connection->streamResult()) {
        }
    } catch (...) {
        // Nobody reads this result any more; the connection reports its own state next time.
    }
}

void TPgRowStream::detach() {
    try {
        while (m_connection) {
            TPgResult result = m_connection->streamResult();
            if (!result)
                break;
            m_readAhead.push_back(std::move(result));
        }
    } catch (...) {
        // A failure stops the buffering, but take still serves the results read so far and raises
        // the failure only after them, where the rows actually stopped.
        m_failure = std::current_exception();
    }
    // From here on take never reads the connection, so the connection can carry another statement.
    m_connection = nullptr;
}

void TPgRowStream::connectionGone() {
    if (!m_connection)
        return;
    m_connection = nullptr;
    m_failure = std::make_exception_ptr(
        EDBException(QStringLiteral("Соединение с сервером потеряно"), QStringLiteral("08006")));
}

TPgResult TPgRowStream::take() {
    // The order is buffered results first, then the recorded failure, then the connection.
    if (!m_readAhead.empty()) {
        TPgResult result = std::move(m_readAhead.front());
        m_readAhead.pop_front();
        return result;
    }
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (!m_connection)
        return {};
    TPgResult result = m_connection->streamResult();
    if (!result)
        m_connection = nullptr;
    return result;
}

void TPgRowStream::first() {
    if (m_position != 0)
        throw EDataSetError(QStringLiteral("Результат запроса читается только вперёд"));
}

void TPgRowStream::setPosition(int row) {
    if (row != m_position)
        throw EDataSetError(QStringLiteral("Результат запроса читается только вперёд"));
}

void TPgRowStream::next() {
    if (!m_current)
        return;
    ++m_position;
    // m_position counts rows across all results, while m_row counts within m_current. With results
    // of 1 and 3 rows, the first next loads the second result at m_row 0, and the second next
    // gives m_position 2 and m_row 1.
    if (++m_row < PQntuples(m_current.get()))
        return;
    m_row = 0;
    m_current.reset(); // a failure below leaves the stream at its end
    m_current = take();
}

QVariant TPgRowStream::value(int i) const {
    // Past the end every value reads as invalid.
    return m_current ? TPgQuery::cellValue(m_current.get(), m_row, i, m_types[std::size_t(i)]) : QVariant();
}

void TPgRowStream::readRow(const std::vector<int>& columns, TRecordWriter& writer) const {
    TPgQuery::writeRow(m_current.get(), m_row, columns, m_types, writer);
}
