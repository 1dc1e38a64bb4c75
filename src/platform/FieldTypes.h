#pragma once

// Field types with the ordinal values that mapping files and helpers use.
// Any other ordinal is an invalid type that behaves like an unlisted one.
enum TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftWideString = 24,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftLongWord = 42,
    ftShortint = 43,
};

// The type code that FieldTypeByName gives for a name that is no field type.
constexpr TFieldType ftInvalid = static_cast<TFieldType>(-1);
