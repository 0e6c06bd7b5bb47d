#pragma once

#include "WString.h"

#include <cstdint>
#include <string>

// The driver layer's shared vocabulary. Wide constants are built on first use (function-local
// statics), narrow ones are constexpr, so any code may read them at any time, static initialisers
// included.
namespace Kestova {

// The AddressSanitizer builds keep no object aside for reuse: one used after it was given back
// must be freed memory for the sanitizer to report the fault.
#ifdef KESTOVA_SANITIZE
inline constexpr bool KEEPS_SPARE_OBJECTS = false;
#else
inline constexpr bool KEEPS_SPARE_OBJECTS = true;
#endif

// Sent to the server as the client version and reported as the driver's version.
const Kit::WString& K_DRIVER_VERSION();

// Connection-setting keys, compared without case, each followed by its default where it has one.
const Kit::WString& K_DSN_KEY();
inline constexpr char DEFAULT_DSN[] = "Kestova";
const Kit::WString& K_DATABASE_KEY();
const Kit::WString& K_SERVERNAME_KEY();
const Kit::WString& K_SERVER_KEY();
const Kit::WString& K_HOST_KEY();
const Kit::WString& K_PORT_KEY();
inline constexpr char DEFAULT_PORT[] = "5433";
const Kit::WString& K_UID_KEY();
inline constexpr char DEFAULT_USER[] = "";
const Kit::WString& K_USER_KEY();
const Kit::WString& K_DRIVER_KEY();
const Kit::WString& K_USERNAME_KEY();
const Kit::WString& K_PWD_KEY();
inline constexpr char DEFAULT_PASSWORD[] = "";
const Kit::WString& K_PASSWORD_KEY();
const Kit::WString& K_SSL_MODE_KEY();
inline constexpr char DEFAULT_SSL_MODE[] = "prefer";
const Kit::WString& K_SSL_ROOT_FILE_KEY();
inline constexpr char DEFAULT_SSL_ROOTFILE[] = "";
const Kit::WString& K_SSL_CERT_FILE_KEY();
inline constexpr char DEFAULT_SSL_CERTFILE[] = "";
const Kit::WString& K_SSL_KEY_FILE_KEY();
inline constexpr char DEFAULT_SSL_KEYFILE[] = "";
const Kit::WString& K_LOCALE_KEY();
inline constexpr char DEFAULT_LOCALE[] = "en_US@collation=binary";
const Kit::WString& DEFAULT_LOCALE_W();
const Kit::WString& K_COLUMN_AS_CHAR_KEY();
inline constexpr char DEFAULT_COLUMN_AS_CHAR[] = "0";
const Kit::WString& K_SESSION_LABEL_KEY();
const Kit::WString& K_LABEL_KEY();
const Kit::WString& K_DIRECT_BATCH_INSERT_KEY();
inline constexpr char DEFAULT_DIRECT_BATCH[] = "0";
const Kit::WString& K_RESULT_BUFFER_SIZE_KEY();
const Kit::WString& K_THREE_PART_NAMING_KEY();
inline constexpr char DEFAULT_THREE_PART_NAMING[] = "0";
const Kit::WString& K_CONVERT_SQUARE_BRACKET_IDENTIFIERS();
inline constexpr char DEFAULT_CONVERT_SQUARE_BRACKET_IDENTIFIERS[] = "0";
const Kit::WString& K_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS();
inline constexpr char DEFAULT_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS[] = "0";
const Kit::WString& K_DESC_KEY();
inline constexpr char DEFAULT_DESC[] = "";
const Kit::WString& K_READONLY_KEY();
inline constexpr char DEFAULT_READONLY[] = "0";
const Kit::WString& K_LOG_LEVEL_KEY();
inline constexpr char DEFAULT_LOG_LEVEL[] = "0";
const Kit::WString& K_LOG_PATH_KEY();
const Kit::WString& K_TXN_ISOLATION_KEY();
const Kit::WString& K_CONNSETTINGS_KEY();
const Kit::WString& K_DRIVER_STRING_CONVERSIONS_KEY();
inline constexpr char DEFAULT_STRING_CONVERSION_MODE[] = "OUTPUT";
const Kit::WString& K_AUTOCOMMIT_KEY();
const Kit::WString& K_BACKUP_SERVER_NODE_KEY();
inline constexpr char DEFAULT_BACKUP_SERVER_NODE[] = "";
const Kit::WString& K_CONNECTION_LOAD_BALANCE_KEY();
inline constexpr char DEFAULT_CONNECTION_LOAD_BALANCE[] = "0";
const Kit::WString& K_KERBEROS_SERVICE_NAME_KEY();
inline constexpr char DEFAULT_KERBEROS_SERVICE_NAME[] = "kestova";
const Kit::WString& K_KERBEROS_HOST_NAME_KEY();
inline constexpr char DEFAULT_KERBEROS_HOST_NAME[] = "";
const Kit::WString& K_PREFERRED_ADDRESS_FAMILY_KEY();
inline constexpr char DEFAULT_PREFERRED_ADDRESS_FAMILY[] = "";
const Kit::WString& K_PROTOCOL_VERSION_KEY();
inline constexpr char DEFAULT_PROTOCOL_VERSION[] = "";
const Kit::WString& K_TXN_READ_COMMITTED_KEY();
const Kit::WString& K_USE35COPYFORMAT_KEY();

// The driver's component number in diagnostics: its messages live in "KestovaMessages".
inline constexpr int32_t K_COMPONENT_ID = 101;

// Message keys of the driver's message file (component 101).
const Kit::WString& K_PREPARE_ERROR_MSGID();
const Kit::WString& K_EXECUTION_ERROR_MSGID();
const Kit::WString& K_MOVE_ERROR_MSGID();
const Kit::WString& K_ERROR_DESCRIBING_PARAMS_MSGID();
const Kit::WString& K_INVALID_NUM_PARAMS_MSGID();
const Kit::WString& K_INVALID_OID_TYPE_MSGID();
const Kit::WString& K_INVALID_SQL_TYPE_MSGID();
const Kit::WString& K_INVALID_DATE_MSGID();
const Kit::WString& K_INVALID_TIME_MSGID();
const Kit::WString& K_INVALID_TIMESTAMP_MSGID();
const Kit::WString& K_TEXT_ONLY_VALUE_MSGID();
const Kit::WString& K_INTEGER_TRUNCATED_MSGID();
const Kit::WString& K_CANCEL_ERROR_MSGID();
const Kit::WString& K_CLOSE_CURSOR_ERROR_MSGID();
const Kit::WString& K_INVALID_CURSOR_STATE_MSGID();
const Kit::WString& K_CONNECT_FAILED_MSGID();
const Kit::WString& K_PROPERTY_SET_FAILED_MSGID();
const Kit::WString& K_ERROR_COMMIT_MSGID();
const Kit::WString& K_ERROR_ROLLBACK_MSGID();
const Kit::WString& K_ERROR_BEGIN_TRANSACTION_MSGID();
const Kit::WString& K_RETURN_VALUE_CALL_MSGID();
const Kit::WString& K_INVALID_PORT_MSGID();
const Kit::WString& K_PARAMETERS_IN_SEVERAL_STATEMENTS_MSGID();
const Kit::WString& K_INVALID_NUMBER_SETTING_MSGID();
const Kit::WString& K_NO_ROOT_CERTIFICATE_MSGID();
const Kit::WString& K_LOG_FOLDER_UNUSABLE_MSGID();
const Kit::WString& K_BASE_COLUMN_NAME_UNKNOWN_MSGID();

// SQLSTATE texts.
inline constexpr char SQL_SYNTAX_ERROR[] = "42000";
inline constexpr char SQL_INVALID_CONN_STRING_ATTR[] = "01S00";
inline constexpr char SQL_INVALID_DATETIME_FORMAT[] = "22007";
inline constexpr char SQL_NUMERIC_VALUE_OUT_OF_RANGE[] = "22003";

// The encoded forms the ConnSettings value may use for a space and a semicolon.
const Kit::WString& CONN_PLUS_WSTRING();
const Kit::WString& CONN_SPACE_WSTRING();
const Kit::WString& CONN_ENC_SEMI_WSTRING();
const Kit::WString& CONN_SEMI_WSTRING();

// True for "1", "true", "t", "yes" and "y" in any letter case; false for anything else.
bool IsTrueOption(const std::string& value);

} // namespace Kestova
