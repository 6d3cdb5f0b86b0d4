# Writes fphxctl's man page with help2man under a UTF-8 locale (the caller
# sets LC_ALL=C.UTF-8): the program's --help, then a section with each
# command's --help, then the sections of fphxctl.h2m.
# cmake -DFPHXCTL=... -DHELP2MAN=... -DINCLUDE=... -DOUTPUT=...gz -P ManPage.cmake
get_filename_component(work ${OUTPUT} DIRECTORY)
set(commands_file ${work}/fphxctl-commands.h2m)
file(READ ${INCLUDE} sections)
set(commands "[COMMANDS]\n")
foreach(command count search export import check backup restore migrate)
  execute_process(COMMAND ${FPHXCTL} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "fphxctl ${command} --help failed")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(APPEND commands ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
# The name goes in as a section: help2man would read --name's bytes as Latin-1.
file(WRITE ${commands_file} "[NAME]\nfphxctl \\- 管理电子发票报销记录\n${commands}${sections}")
set(page ${work}/fphxctl.1)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8 --version-string=${VERSION}
    --section=1 --include=${commands_file} --output=${page} ${FPHXCTL}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
execute_process(COMMAND gzip -9n -f ${page} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed")
endif()
