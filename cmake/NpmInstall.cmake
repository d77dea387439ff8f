# Runs `npm ci` only when the lock file is newer than the installed tree, so incremental builds
# stay offline and fast.
set(marker ${WEB_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${marker} OR ${WEB_DIR}/package-lock.json IS_NEWER_THAN ${marker})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${WEB_DIR}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
endif()
