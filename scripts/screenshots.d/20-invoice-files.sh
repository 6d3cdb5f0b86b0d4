# The desk with its links for invoice files (导入发票文件, 导入文件夹) after a scan,
# then a folder of invoice files (PDFs, photos, OFDs, one made out to another
# company, a note) picked through 导入文件夹 and the list of their outcomes
# beside the desk.
new_program_folder
mkdir -p "$PROGRAM_FOLDER/$TAX_NUMBER"
printf '张三\r\n' | iconv -f UTF-8 -t GB18030 > "$PROGRAM_FOLDER/$TAX_NUMBER/bxr.txt"
start_desk

xdotool type --delay 1 '01,04,044031900111,12345678,88.50,20190401,12345678901234567890,C3D4,'
xdotool key Return
sleep 0.3

shot desk-invoice-files

# The desk at the screen's top left, so that the list finds room below it.
xdotool windowmove --sync "$DESK_WINDOW" 0 0
files="$WORK/invoices"
QT_QPA_PLATFORM=offscreen "$ROOT/$BUILD/tests/invoicefiles/make_invoice_files" "$files" 2>/dev/null
click_at "$DESK_WINDOW" 155 308
dialog=$(wait_window 导入发票文件)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 2 "$files"
xdotool key Return
sleep 3
eval "$(xdotool getwindowgeometry --shell "$DESK_WINDOW")"
import -window root -crop "$((WIDTH > 570 ? WIDTH : 570))x$((HEIGHT + 320))+0+0" "$IMAGES/desk-invoice-file-list.png"
echo "wrote docs/images/desk-invoice-file-list.png"
stop_desk
