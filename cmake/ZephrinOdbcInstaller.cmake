# zephrin_keep_odbc_installer_loaded(<target>)
#
# Links the ODBC installer library (libodbcinst) into a program so that it
# stays loaded for the program's whole life. The SQLite ODBC driver loads that
# library for each data source it reads and unloads it again, dropping what the
# library caches; a leak check then reports that memory as leaked. Programs
# that talk to SQLite through the driver manager in the sanitizer run use this.
function(zephrin_keep_odbc_installer_loaded target)
  find_library(ZEPHRIN_ODBCINST_LIBRARY odbcinst)
  if(ZEPHRIN_ODBCINST_LIBRARY)
    target_link_libraries(${target} PRIVATE ${ZEPHRIN_ODBCINST_LIBRARY})
    target_link_options(${target} PRIVATE -Wl,--no-as-needed)
  endif()
endfunction()
