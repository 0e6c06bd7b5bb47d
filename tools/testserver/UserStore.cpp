/*
 * Reads user definitions, derives the login secrets from them and holds these for the running
 * server. parseUserSpec and loadUsersFile only differ in how they cut text into words; fromWords
 * checks the words and builds the entry. The UserStore constructor turns each entry into
 * credentials through credentialsOf, after which find and changePassword work on the map under one
 * mutex.
 */
#include "UserStore.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "PasswordForms.h"

namespace testserver {
namespace {

AuthMethod parseMethod(const std::string& text) {
    if (text == "trust") return AuthMethod::Trust;
    if (text == "password" || text == "cleartext") return AuthMethod::Password;
    if (text == "crypt") return AuthMethod::Crypt;
    if (text == "md5") return AuthMethod::Md5;
    if (text == "sha512") return AuthMethod::Sha512;
    if (text == "krb5") return AuthMethod::Kerberos5;
    if (text == "gss") return AuthMethod::Gss;
    throw std::invalid_argument("unknown authentication method \"" + text + "\"");
}

void applyFlag(UserEntry& user, const std::string& flag) {
    if (flag == "expired") user.expired = true;
    else if (flag == "expiring") user.expiring = true;
    else if (flag.rfind("salt=", 0) == 0) user.salt = flag.substr(5);
    else throw std::invalid_argument("unknown user flag \"" + flag + "\"");
}

bool isFlag(const std::string& word) {
    return word == "expired" || word == "expiring" || word.rfind("salt=", 0) == 0;
}

UserEntry fromWords(const std::vector<std::string>& words) {
    if (words.size() < 2 || words[0].empty()) throw std::invalid_argument("a user needs a name and a method");
    UserEntry user;
    user.name = words[0];
    user.method = parseMethod(words[1]);
    size_t next = 2;
    // The password is optional, so a third word that reads as a flag is taken as one:
    // "bob:trust:expired" sets expired and leaves the password empty.
    if (next < words.size() && !isFlag(words[next])) user.password = words[next++];
    // All remaining words must be flags, so a colon inside a password of a user spec ends in an
    // error for the unknown flag.
    for (; next < words.size(); ++next) applyFlag(user, words[next]);
    if (user.method != AuthMethod::Trust && user.password.empty())
        throw std::invalid_argument("user \"" + user.name + "\" needs a password");
    if (user.salt.size() > 64) throw std::invalid_argument("a user salt holds at most 64 bytes");
    return user;
}

UserCredentials credentialsOf(const UserEntry& user) {
    UserCredentials c;
    c.name = user.name;
    c.method = user.method;
    c.expired = user.expired;
    c.expiring = user.expiring;
    // A random salt is 16 hex digits, drawn once when the store is built, so it stays the same for
    // that user while the store lives. It must be set before sha512Inner, which includes it.
    c.salt = user.salt.empty() ? md5Hex(randomBytes(16)).substr(0, 16) : user.salt;
    if (user.method == AuthMethod::Password || user.method == AuthMethod::Crypt) c.clearPassword = user.password;
    if (user.method == AuthMethod::Md5) c.md5Inner = md5Hex(user.password + user.name);
    if (user.method == AuthMethod::Sha512) c.sha512Inner = sha512Hex(user.password + c.salt);
    if (user.method == AuthMethod::Kerberos5 || user.method == AuthMethod::Gss) c.principal = user.password;
    return c;
}

}  // namespace

UserEntry parseUserSpec(const std::string& spec) {
    std::vector<std::string> words;
    std::stringstream in(spec);
    // Two colons in a row give an empty word, so "bob:trust::expired" has an explicit empty
    // password.
    std::string word;
    while (std::getline(in, word, ':')) words.push_back(word);
    return fromWords(words);
}

std::vector<UserEntry> loadUsersFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot read users file " + path);
    std::vector<UserEntry> users;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::vector<std::string> parts;
        std::string word;
        while (words >> word) parts.push_back(word);
        // The empty test must come first, as parts[0] does not exist on a blank line.
        if (parts.empty() || parts[0][0] == '#') continue;
        users.push_back(fromWords(parts));
    }
    return users;
}

UserStore::UserStore(const std::vector<UserEntry>& users) {
    // When a name occurs twice, the later entry replaces the earlier one.
    for (const auto& user : users) users_[user.name] = credentialsOf(user);
}

std::optional<UserCredentials> UserStore::find(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = users_.find(name);
    if (it == users_.end()) return std::nullopt;
    // The caller gets a copy, so a later password change does not alter credentials it already
    // holds.
    return it->second;
}

void UserStore::changePassword(const std::string& name, const std::string& received) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = users_.find(name);
    // An unknown name is ignored without an error.
    if (it == users_.end()) return;
    UserCredentials& c = it->second;
    c.expired = false;
    c.expiring = false;
    // The old forms are cleared first, so that none of them outlives the change.
    c.clearPassword.clear();
    c.md5Inner.clear();
    c.sha512Inner.clear();
    // The lengths are prefix plus hex digest: 3 + 32 for MD5 and 6 + 128 for SHA-512. Such a form
    // also switches the user to the matching method.
    if (received.size() == 35 && received.rfind("md5", 0) == 0) {
        c.method = AuthMethod::Md5;
        c.md5Inner = received.substr(3);
    } else if (received.size() == 134 && received.rfind("sha512", 0) == 0) {
        c.method = AuthMethod::Sha512;
        c.sha512Inner = received.substr(6);
    } else if (c.method == AuthMethod::Md5) {
        // Typed text is hashed just as credentialsOf does it, with the name appended.
        c.md5Inner = md5Hex(received + name);
    } else if (c.method == AuthMethod::Sha512) {
        // The salt is kept across the change, so the new hash uses the one already stored.
        c.sha512Inner = sha512Hex(received + c.salt);
    } else {
        c.clearPassword = received;
    }
}

}  // namespace testserver
