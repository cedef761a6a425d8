#pragma once

#include <exception>
#include <string>

#include "utilities/UtilitiesExport.h"

// Failures that cross library boundaries. They are thrown as pointers to
// objects made with new; whoever catches one owns it and should take it into
// a std::unique_ptr at once.
class UTILITIES_EXPORT ConverterException : public std::exception {
public:
    explicit ConverterException(std::string message);
    ~ConverterException() override;
    const char* what() const noexcept override;

private:
    std::string message_;
};

class UTILITIES_EXPORT IOException : public ConverterException {
public:
    explicit IOException(std::string message);
    ~IOException() override;
};

class UTILITIES_EXPORT ParameterException : public ConverterException {
public:
    ParameterException(std::string message, std::string parameter);
    ~ParameterException() override;
    std::string parameter() const;

private:
    std::string parameter_;
};

class UTILITIES_EXPORT ParameterNotFoundException : public ConverterException {
public:
    ParameterNotFoundException(std::string message, std::string parameter, std::string mixer);
    ~ParameterNotFoundException() override;
    std::string parameter() const;
    std::string mixer() const;

private:
    std::string parameter_;
    std::string mixer_;
};

class UTILITIES_EXPORT MixerException : public ConverterException {
public:
    MixerException(std::string message, std::string mixer, int code);
    ~MixerException() override;
    std::string mixer() const;
    int code() const;

private:
    std::string mixer_;
    int code_;
};

class UTILITIES_EXPORT DecodeException : public ConverterException {
public:
    DecodeException(std::string message, std::string mixer);
    ~DecodeException() override;
    std::string mixer() const;

private:
    std::string mixer_;
};

class UTILITIES_EXPORT EncodeException : public ConverterException {
public:
    EncodeException(std::string message, std::string mixer);
    ~EncodeException() override;
    std::string mixer() const;

private:
    std::string mixer_;
};

class UTILITIES_EXPORT VersionException : public ConverterException {
public:
    VersionException(std::string message, std::string mixer);
    ~VersionException() override;
    std::string mixer() const;

private:
    std::string mixer_;
};
