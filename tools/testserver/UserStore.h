#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testserver {

enum class AuthMethod { Trust, Password, Crypt, Md5, Sha512, Kerberos5, Gss };

// One user as configured: the password arrives in clear and is turned into what the method needs.
struct UserEntry {
    std::string name;
    AuthMethod method = AuthMethod::Trust;
    std::string password;
    bool expired = false;    // login asks for a new password first
    bool expiring = false;   // login warns that the password expires soon
    std::string salt;        // per-user salt of the salted SHA-512 form; random when not given
};

// What the server keeps of a user: only the forms its method checks, never more.
struct UserCredentials {
    std::string name;
    AuthMethod method = AuthMethod::Trust;
    std::string clearPassword;  // only for the cleartext and crypt methods
    std::string md5Inner;       // hex MD5(password || user name)
    std::string sha512Inner;    // hex SHA-512(password || salt)
    std::string salt;
    std::string principal;      // Kerberos methods: the client principal's short name
    bool expired = false;
    bool expiring = false;
};

// "NAME:METHOD[:PASSWORD[:FLAG...]]". For the methods krb5 and gss the password
// is the client principal's short name the login must prove.
UserEntry parseUserSpec(const std::string& spec);
// Lines "NAME METHOD [PASSWORD] [FLAG...]"; blank lines and lines starting with '#' are skipped.
std::vector<UserEntry> loadUsersFile(const std::string& path);

// The users of a running server; a password change made by one session is seen by the next.
class UserStore {
public:
    explicit UserStore(const std::vector<UserEntry>& users);

    std::optional<UserCredentials> find(const std::string& name) const;

    // Stores a new password as received in a password change: typed text, an MD5 form or a SHA-512 form.
    void changePassword(const std::string& name, const std::string& received);

private:
    mutable std::mutex mutex_;
    std::map<std::string, UserCredentials> users_;
};

}  // namespace testserver
