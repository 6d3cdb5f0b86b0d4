# The updater's window while it works: its request to the update service
# stays open (a listener on loopback that never answers), so the gauge moves.
new_program_folder
cp "$STAGE/Update" "$PROGRAM_FOLDER/"
python3 -c '
import socket, sys, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen()
print(listener.getsockname()[1], flush=True)
connection = listener.accept()
time.sleep(30)
' > "$WORK/silent-port" &
SILENT_PID=$!
for _ in $(seq 50); do [ -s "$WORK/silent-port" ] && break; sleep 0.1; done
printf '[基本信息]\r\n税号=%s\r\n[SERVER]\r\nupdateUrl=http://127.0.0.1:%s/fphx\r\n' "$TAX_NUMBER" "$(cat "$WORK/silent-port")" \
  | iconv -f UTF-8 -t GB18030 > "$PROGRAM_FOLDER/config.ini"
# Ended by stop_desk (and by the clean-up if this scenario fails).
(cd "$PROGRAM_FOLDER" && QT_QPA_PLATFORM=xcb exec ./Update Fphx 16) >/dev/null 2>&1 &
DESK_PID=$!
updater=$(wait_window 在线更新)
[ -n "$updater" ] || { echo "screenshots: the updater's window did not appear" >&2; kill "$SILENT_PID"; return 1; }
sleep 3.5
shot updater-working "$updater"
kill "$SILENT_PID" 2>/dev/null || true
