/*
 * Decides whether an attribute is an integer primary key, matching its type text through sameText.
 */
#include "TDbAttribute.h"

#include "TextHelpers.h"

bool TDbAttribute::isIntegerKey() const {
    return isPrimary && sameText(type, QStringLiteral("int"));
}
