#pragma once
// One problem in authored content, located precisely enough to fix it without searching:
//
//     scenes/Level03.json: Track/Enemy (4)/EnemyManager.explodePosLeft: expected an array of 3 numbers, found
//     a string ^ file (under content/)  ^ object path   ^ type  ^ field                ^ what is wrong
#include <string>
#include <vector>

namespace Platform {

struct ContentError {
    std::string file;        // content path of the file the faulty text is in
    std::string objectPath;  // names from the scene root down, joined by '/'; empty for the file itself
    std::string component;   // registered type name, when the problem is inside a component
    std::string field;       // field path inside the component or object ("entries[1].time"), may be empty
    std::string message;

    std::string Text() const;
    bool operator==(const ContentError&) const = default;
};

std::vector<std::string> ErrorTexts(const std::vector<ContentError>& errors);

}  // namespace Platform
