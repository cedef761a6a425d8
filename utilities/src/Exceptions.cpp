#include "utilities/Exceptions.h"

#include <utility>

// The destructors are defined here so that each class has one key function and
// its type information lives in this library only.

ConverterException::ConverterException(std::string message) : message_(std::move(message)) {}
ConverterException::~ConverterException() = default;
const char* ConverterException::what() const noexcept { return message_.c_str(); }

IOException::IOException(std::string message) : ConverterException(std::move(message)) {}
IOException::~IOException() = default;

ParameterException::ParameterException(std::string message, std::string parameter)
    : ConverterException(std::move(message)), parameter_(std::move(parameter)) {}
ParameterException::~ParameterException() = default;
std::string ParameterException::parameter() const { return parameter_; }

ParameterNotFoundException::ParameterNotFoundException(std::string message, std::string parameter, std::string mixer)
    : ConverterException(std::move(message)), parameter_(std::move(parameter)), mixer_(std::move(mixer)) {}
ParameterNotFoundException::~ParameterNotFoundException() = default;
std::string ParameterNotFoundException::parameter() const { return parameter_; }
std::string ParameterNotFoundException::mixer() const { return mixer_; }

MixerException::MixerException(std::string message, std::string mixer, int code)
    : ConverterException(std::move(message)), mixer_(std::move(mixer)), code_(code) {}
MixerException::~MixerException() = default;
std::string MixerException::mixer() const { return mixer_; }
int MixerException::code() const { return code_; }

DecodeException::DecodeException(std::string message, std::string mixer)
    : ConverterException(std::move(message)), mixer_(std::move(mixer)) {}
DecodeException::~DecodeException() = default;
std::string DecodeException::mixer() const { return mixer_; }

EncodeException::EncodeException(std::string message, std::string mixer)
    : ConverterException(std::move(message)), mixer_(std::move(mixer)) {}
EncodeException::~EncodeException() = default;
std::string EncodeException::mixer() const { return mixer_; }

VersionException::VersionException(std::string message, std::string mixer)
    : ConverterException(std::move(message)), mixer_(std::move(mixer)) {}
VersionException::~VersionException() = default;
std::string VersionException::mixer() const { return mixer_; }
