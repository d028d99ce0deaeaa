// The full-screen table browser.
#pragma once

#include <string>

namespace zephrin {
class TODBCDatabase;
}

namespace zephrin::tool {

/// Browses table `TableName` of a connected database on the terminal until
/// the user quits: scrolling both ways, first and last row, a filter and an
/// order, editing cells, inserting and deleting rows. A failure while
/// browsing is shown on the screen; a table that does not open raises
/// before the screen is taken over.
void Browse(TODBCDatabase& Db, const std::string& TableName);

}  // namespace zephrin::tool
