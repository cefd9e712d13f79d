# Makes the files every new program directory starts with: the item files
# and the screens, compiled from demo-realm/ by the host stand-in.
#   cmake -DSTANDIN=<host-standin> -DPROGRAM=<kessavar> -DSOURCES=<demo-realm> -DKIT=<out dir> -P realm_kit.cmake
set(scratch "${KIT}.making")
file(REMOVE_RECURSE "${scratch}" "${KIT}")
execute_process(COMMAND "${STANDIN}" create "${scratch}" --sources "${SOURCES}" --program "${PROGRAM}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "host-standin create failed (${result})")
endif()
file(GLOB kit_files "${scratch}/kessavar/*.ANS" "${scratch}/kessavar/*.ASC"
     "${scratch}/kessavar/TREASURE.DAT" "${scratch}/kessavar/SPECIAL.DAT")
file(MAKE_DIRECTORY "${KIT}")
file(COPY ${kit_files} DESTINATION "${KIT}")
file(REMOVE_RECURSE "${scratch}")
