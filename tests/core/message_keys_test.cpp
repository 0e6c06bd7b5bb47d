/*
 * Loads the driver's message file as plain text and looks up a list of key constants in it. The
 * list is written by hand, so a newly added key is checked here only once it has been added below.
 */
#include "KConstants.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Every message key the driver raises must have a text in the driver's message file, or the
// application sees a placeholder instead of the reason.
TEST(MessageKeysTest, EveryKeyHasATextInTheMessageFile)
{
    std::ifstream file(std::string(KIT_MESSAGES_DIR) + "/KestovaMessages.xml");
    // Stops the test when the file cannot be opened; otherwise each key would be reported as
    // missing and hide the real cause.
    ASSERT_TRUE(file) << "message file not found in " << KIT_MESSAGES_DIR;
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string xml = contents.str();

    using namespace Kestova;
    for (const Kit::WString* key : {
             &K_PREPARE_ERROR_MSGID(), &K_EXECUTION_ERROR_MSGID(), &K_MOVE_ERROR_MSGID(),
             &K_ERROR_DESCRIBING_PARAMS_MSGID(), &K_INVALID_NUM_PARAMS_MSGID(), &K_INVALID_OID_TYPE_MSGID(),
             &K_INVALID_SQL_TYPE_MSGID(), &K_INVALID_DATE_MSGID(), &K_INVALID_TIME_MSGID(),
             &K_INVALID_TIMESTAMP_MSGID(), &K_INTEGER_TRUNCATED_MSGID(), &K_CANCEL_ERROR_MSGID(),
             &K_CLOSE_CURSOR_ERROR_MSGID(), &K_INVALID_CURSOR_STATE_MSGID(), &K_CONNECT_FAILED_MSGID(),
             &K_PROPERTY_SET_FAILED_MSGID(), &K_ERROR_COMMIT_MSGID(), &K_ERROR_ROLLBACK_MSGID(),
             &K_ERROR_BEGIN_TRANSACTION_MSGID(), &K_RETURN_VALUE_CALL_MSGID(), &K_INVALID_PORT_MSGID(),
             &K_PARAMETERS_IN_SEVERAL_STATEMENTS_MSGID(), &K_INVALID_NUMBER_SETTING_MSGID(),
             &K_NO_ROOT_CERTIFICATE_MSGID(), &K_LOG_FOLDER_UNUSABLE_MSGID(), &K_BASE_COLUMN_NAME_UNKNOWN_MSGID()}) {
        // Searching for the whole attribute, closing quote included, prevents a key from matching
        // a longer one that merely starts with the same letters.
        const std::string attribute = "Key=\"" + key->GetAsUTF8() + "\"";
        EXPECT_NE(xml.find(attribute), std::string::npos) << attribute;
    }
}

} // namespace
