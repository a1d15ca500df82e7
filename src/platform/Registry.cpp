/*
 * Holds the settings in memory as a map from folded key name to values, filled once from the text
 * file by the constructor. Lookups go through fold(), so letter case and the kind of slash make no
 * difference, while the spelling first seen is kept for the file. Each successful change of a key
 * or value rewrites the whole file through save(). Defaults live in a map of their own, which
 * read() asks second and save() leaves out.
 */
#include "platform/Registry.h"

#include "platform/Cp1252.h"
#include "platform/FileSystem.h"

#include <fstream>

namespace platform {

namespace {

// Stands in the file for the empty value name.
const char kDefaultName[] = "@";

bool has_line_break(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Whether the file can hold the value as given: a line break would split its line, and a
// name that begins like a key or a comment, holds '=' or spells the default value's "@"
// would be read back as something else.
bool storable(const std::string& key, const std::string& name, const std::string& value)
{
    if (has_line_break(key) || has_line_break(name) || has_line_break(value)) return false;
    if (name == kDefaultName || name.find('=') != std::string::npos) return false;
    return name.empty() || (name[0] != '[' && name[0] != '#');
}

}  // namespace

Registry::Registry(std::string file_utf8) : file_(std::move(file_utf8))
{
    std::ifstream in(file_);
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        // Accepts files with Windows line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string text = utf8_to_cp1252(line);
        if (text.front() == '[' && text.back() == ']') {
            const std::string name = text.substr(1, text.size() - 2);
            // A key that appears twice in the file gathers its values under one entry, with the
            // first spelling of its name.
            current = &keys_[fold(name)];
            if (current->name.empty()) current->name = name;
            continue;
        }
        // "a=b=c" gives the name "a" and the value "b=c".
        const size_t eq = text.find('=');
        // Lines before the first key and lines without '=' are not kept, nor are comments, so the
        // next save() drops them from the file.
        if (!current || eq == std::string::npos) continue;
        std::string value_name = text.substr(0, eq);
        if (value_name == kDefaultName) value_name.clear();
        current->values.emplace_back(value_name, text.substr(eq + 1));
    }
}

std::string Registry::fold(const std::string& text)
{
    std::string out = text;
    // "Software/X" and "software\x" become the same key.
    for (char& c : out) c = c == '/' ? '\\' : fold_case(c);
    return out;
}

// Serves both maps. The result points into the map and holds only until that key's values change.
const std::string* Registry::find(const std::map<std::string, Key>& keys, const std::string& key,
                                  const std::string& name) const
{
    auto k = keys.find(fold(key));
    if (k == keys.end()) return nullptr;
    const std::string wanted = fold(name);
    for (const auto& value : k->second.values)
        if (fold(value.first) == wanted) return &value.second;
    return nullptr;
}

bool Registry::key_exists(const std::string& key) const
{
    return keys_.count(fold(key)) != 0;
}

// An existing key keeps its values and spelling; the file is rewritten all the same.
bool Registry::create_key(const std::string& key)
{
    if (has_line_break(key)) return false;
    Key& k = keys_[fold(key)];
    if (k.name.empty()) k.name = key;
    return save();
}

bool Registry::read(const std::string& key, const std::string& name, std::string* value) const
{
    const std::string* found = find(keys_, key, name);
    // A stored value hides the default, even when it is empty.
    if (!found) found = find(defaults_, key, name);
    if (!found) return false;
    *value = *found;
    return true;
}

bool Registry::write(const std::string& key, const std::string& name, const std::string& value)
{
    if (!storable(key, name, value)) return false;
    Key& k = keys_[fold(key)];
    // An empty name marks an entry that the line above has just made.
    if (k.name.empty()) k.name = key;
    const std::string wanted = fold(name);
    bool replaced = false;
    // Goes through all values, since a file edited by hand may hold the same name twice; each
    // match gets the new value.
    for (auto& v : k.values)
        if (fold(v.first) == wanted) {
            v.second = value;
            replaced = true;
        }
    if (!replaced) k.values.emplace_back(name, value);
    return save();
}

// The key stays, even without any value left. False also when there was nothing to remove, and
// then the file is not touched.
bool Registry::remove_value(const std::string& key, const std::string& name)
{
    auto k = keys_.find(fold(key));
    if (k == keys_.end()) return false;
    auto& values = k->second.values;
    const std::string wanted = fold(name);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (fold(it->first) == wanted) {
            values.erase(it);
            return save();
        }
    return false;
}

// Kept apart from `keys_`, so key_exists() does not see a key that has only defaults.
void Registry::set_default(const std::string& key, const std::string& name, const std::string& value)
{
    Key& k = defaults_[fold(key)];
    k.name = key;
    k.values.emplace_back(name, value);
}

bool Registry::save() const
{
    const size_t slash = file_.find_last_of('/');
    // No directory is made for a bare file name or a file directly under the root.
    if (slash != std::string::npos && slash > 0) make_directory(utf8_to_cp1252(file_.substr(0, slash)));
    std::string text;
    // Keys come out in the order of their folded names, values in the order they were added.
    for (const auto& entry : keys_) {
        text += '[' + cp1252_to_utf8(entry.second.name) + "]\n";
        for (const auto& v : entry.second.values)
            text += (v.first.empty() ? std::string(kDefaultName) : cp1252_to_utf8(v.first)) + '=' +
                cp1252_to_utf8(v.second) + '\n';
    }
    // Whole or not at all, where a symbolic link leads: a full disk leaves the file as it was.
    return write_system_text_whole(file_, text);
}

}  // namespace platform
