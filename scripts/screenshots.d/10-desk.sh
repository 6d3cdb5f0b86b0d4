# The desk's window: the scan panel after a recorded scan and after a refused
# one (when and for whom it was recorded), the manual panel after a refused
# entry, and the add-reimburser dialog.
new_program_folder
mkdir -p "$PROGRAM_FOLDER/$TAX_NUMBER"
printf '张三\r\n李四\r\n' | iconv -f UTF-8 -t GB18030 > "$PROGRAM_FOLDER/$TAX_NUMBER/bxr.txt"
start_desk

# A scan, typed as the scanner types it, then a fully digital invoice twice.
xdotool type --delay 1 '01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,'
xdotool key Return
shot desk-scan
for _ in 1 2; do
  xdotool type --delay 1 '01,32,,24442000000012345678,112.00,20230215,,74AE'
  xdotool key KP_Enter
  sleep 0.3
done
shot desk-scan-refused

# The add-reimburser dialog from the scan panel (the link 点击添加).
click_at "$DESK_WINDOW" 398 247
dialog=$(wait_window 添加报销人)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 'wangwu'
shot desk-add-reimburser "$dialog"
xdotool key Escape
sleep 0.3

# Manual entry: a code of 9 digits is refused.
click_at "$DESK_WINDOW" 505 32
click_at "$DESK_WINDOW" 420 85
xdotool type --delay 5 '044031800'
click_at "$DESK_WINDOW" 420 115
xdotool type --delay 5 '12345678'
click_at "$DESK_WINDOW" 383 212
box=$(wait_window 提示)
shot desk-manual-refused-message "$box"
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 0.3
shot desk-manual
stop_desk
