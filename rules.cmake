# The rules: every unit that needs neither a widget nor the network, on Qt Core alone. Shared by
# the program's build and the fuzz build, so both compile the same list.
set(ZEITLOTSE_RULES_SOURCES
    app/addresses.h
    app/commandline.cpp app/commandline.h
    app/regularfile.cpp app/regularfile.h
    app/workingdirectorylock.cpp app/workingdirectorylock.h
    app/logfile.cpp app/logfile.h
    app/terminationwatch.cpp app/terminationwatch.h
    app/startfolder.cpp app/startfolder.h
    app/outsidetext.cpp app/outsidetext.h
    app/noticeboard.cpp app/noticeboard.h
    app/secrets.cpp app/secrets.h
    clock/clockrecords.cpp clock/clockrecords.h
    dispatch/sendrules.cpp dispatch/sendrules.h
    dispatch/portalrecords.cpp dispatch/portalrecords.h
    dispatch/sendplan.cpp dispatch/sendplan.h
    dispatch/stagestate.cpp dispatch/stagestate.h
    dispatch/ledgerevent.cpp dispatch/ledgerevent.h
    dispatch/ledgerstate.cpp dispatch/ledgerstate.h
    dispatch/timeledger.cpp dispatch/timeledger.h
    app/formbody.h
    online/portalprotocol.cpp online/portalprotocol.h
    online/timingservice.cpp online/timingservice.h
    online/failuretext.cpp online/failuretext.h
    config/configuration.cpp config/configuration.h
    config/eventdata.cpp config/eventdata.h
    config/keptevent.cpp config/keptevent.h
    dispatch/deskevent.cpp dispatch/deskevent.h
    net/addresspolicy.cpp net/addresspolicy.h
    journal/journalevent.cpp journal/journalevent.h
    journal/journalrecovery.cpp journal/journalrecovery.h
    journal/journalwriter.cpp journal/journalwriter.h
    journal/journalreserve.cpp journal/journalreserve.h
    app/flushtodisk.cpp app/flushtodisk.h
    journal/journalfiles.cpp journal/journalfiles.h
    journal/journalexport.cpp journal/journalexport.h
    journal/stageaccount.cpp journal/stageaccount.h
)

# The Qt discipline of the product's own code, kept by the compiler: no implicit conversion
# between QString and 8-bit text or QUrl, no Qt keywords that clash with other code, nothing
# that Qt 5.15 has deprecated.
set(ZEITLOTSE_QT_DISCIPLINE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_KEYWORDS QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

# Defines the static library `zeitlotse_rules` from the sources under `root`, with the version
# header generated from `version`. Links Qt Core only, so a widget or network include in a rule
# fails to build.
function(zeitlotse_rules_library root version)
    set(sources)
    foreach(file ${ZEITLOTSE_RULES_SOURCES})
        list(APPEND sources ${root}/${file})
    endforeach()
    set(PROJECT_VERSION ${version})
    configure_file(${root}/app/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/app/version.h @ONLY)
    configure_file(${root}/app/builtintimingservice.h.in
                   ${CMAKE_CURRENT_BINARY_DIR}/generated/app/builtintimingservice.h @ONLY)
    add_library(zeitlotse_rules STATIC ${sources})
    target_include_directories(zeitlotse_rules PUBLIC ${root} ${CMAKE_CURRENT_BINARY_DIR}/generated)
    target_link_libraries(zeitlotse_rules PUBLIC Qt5::Core)
    target_compile_definitions(zeitlotse_rules PRIVATE ${ZEITLOTSE_QT_DISCIPLINE})
endfunction()
