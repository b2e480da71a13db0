export default {
  lost: 'ขาดการเชื่อมต่อ — จานรับสัญญาณออฟไลน์',
  restored: 'การเชื่อมต่อกลับมาแล้ว',
  diagnose: 'วินิจฉัย',
  dismiss: 'ปิด',
  lostAnnouncement: 'ขาดการเชื่อมต่อกับจาน Starlink',
  restoredAnnouncement: 'การเชื่อมต่อกับจาน Starlink กลับมาแล้ว',
};
