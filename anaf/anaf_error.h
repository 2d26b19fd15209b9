#pragma once

#include <stdexcept>

// A refusal or failure of the ANAF client, carrying the client's own message.
class AnafError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
