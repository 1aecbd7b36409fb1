/*
 * Accepts input no longer than m_size characters.
 */
#include "TFieldSizeValidator.h"

TFieldSizeValidator::TFieldSizeValidator(int size, QObject* parent) : QValidator(parent), m_size(size) {}

QValidator::State TFieldSizeValidator::validate(QString& input, int&) const {
    if (input.size() <= m_size)
        return Acceptable;
    // Example: a non-BMP emoji has size 2 but one UCS-4 unit, so a limit of 1 accepts it.
    return input.toUcs4().size() <= m_size ? Acceptable : Invalid;
}
