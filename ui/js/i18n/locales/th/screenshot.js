export default {
  saved: 'บันทึกภาพหน้าจอไปที่ดาวน์โหลดแล้ว: {{filename}}',
  failed: 'จับภาพหน้าจอไม่สำเร็จ',
};
