#pragma once

#include <string>

#include <QString>

#include "mixport/InterfaceExport.h"

// One file of a request: its full path and its type, the file's suffix
// ("KX3", "JN8", "D5A", "TQF", "KX40ALL", ...), which selects the model.
class MIXPORT_INTERFACE IConversionSource {
public:
    virtual ~IConversionSource() = default;
    virtual std::wstring path() = 0;
    virtual std::string type() = 0;
};

class MIXPORT_INTERFACE IConversionTarget {
public:
    virtual ~IConversionTarget() = default;
    virtual std::wstring path() = 0;
    virtual std::string type() = 0;
};

// One conversion request, implemented by the caller of IConverter::Convert.
class MIXPORT_INTERFACE IConversionDescription {
public:
    virtual ~IConversionDescription() = default;
    virtual IConversionSource* source() = 0;
    virtual int targetCount() = 0;
    // Null when index is negative or not below targetCount().
    virtual IConversionTarget* target(int index) = 0;
    virtual int fromScene() = 0;
    virtual int toScene() = 0;
    // 1 when the option is set, 0 when not, -1 when the key is not in the
    // option map (exact, case-sensitive). While library conversion is marked,
    // OptionKeys::OutputChannelEQDefault answers 0 unless the marked category
    // is 61.
    virtual int option(QString key) = 0;
    // The engine marks the start (true) and end (false) of library conversion.
    virtual void setLibraryConvert(bool on) = 0;
    // The target library category the engine is about to convert.
    virtual void setCategory(int category) = 0;
};
