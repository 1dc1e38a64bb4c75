#pragma once

#include <QList>
#include <QString>

// The object behind each combo-box item and lookup-list entry: the shown text,
// the hidden value and, for dictionary entries, the dictionary type code.
struct TItemInfo {
    QString Caption;
    QString Value;
    QString Sort;

    bool operator==(const TItemInfo &) const = default;
};

// A list of captions, each with its item object; the caption shown is Caption.
using TItemList = QList<TItemInfo>;
