# Turns the operator's guide into a web page: cmake -DCMARK=... -DINPUT=... -DOUTPUT=... -P
execute_process(COMMAND ${CMARK} --extension table --to html ${INPUT}
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmark-gfm could not read ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"de\">
<head>
<meta charset=\"utf-8\">
<title>Zeitlotse: Anleitung für die Zeitnahme</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
img { max-width: 100%; border: 1px solid #ccc; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
code { background: #f2f2f2; }
</style>
</head>
<body>
${body}</body>
</html>
")
