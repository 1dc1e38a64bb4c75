#pragma once

// XML helpers shared by the mapping files and the module catalogue.

#include "xml/XmlDocument.h"

#include <QString>

// The text of an element; an empty text for none.
inline QString XmlNodeText(const TXmlNode *node) {
    return node ? node->Text() : QString();
}
