// What tests and the simulated device read of the ad library stand-in: what it was sent and
// what a banner shows. The library never touches the network.
#pragma once

#include "platform/objc/Runtime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AdSdk::Inspection {

using ObjCRuntime::Handle;

struct BirthDate {
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t year = 0;
};

struct Coordinates {
    float latitude = 0;
    float longitude = 0;
    float accuracy = 0;
};

struct RequestRecord {
    std::optional<BirthDate> birthDate;
    std::optional<Coordinates> coordinates;
    std::optional<std::string> locationText;
    std::vector<std::string> keywords;  // in the order they were added
    Handle testDevices = nullptr;       // the object last set, whatever its class
    std::int32_t genderCode = 0;
};

struct BannerRecord {
    std::optional<std::string> unitIdentifier;
    Handle hostController = nullptr;  // not retained: the library does not own its host
    Handle lastRequest = nullptr;     // the request of the last load (nil when it had none)
    Handle lastError = nullptr;       // the request error of the last load, or nil
    int loadCount = 0;                // load messages received
    std::string placeholder;          // what the banner shows; "" before the first load
};

// None when the object is not one of the library's requests or banners.
std::optional<RequestRecord> Request(Handle request);
std::optional<BannerRecord> Banner(Handle banner);

// Test switch: the default-request factory answers this object (nil included) instead of a
// new request, until AnswerDefaultRequestNormally. The library holds a reference meanwhile.
void AnswerDefaultRequestWith(Handle answer);
void AnswerDefaultRequestNormally();

// The text that the version class message answers.
std::string VersionText();

}  // namespace AdSdk::Inspection
